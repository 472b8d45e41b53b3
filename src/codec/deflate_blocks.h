// The blocks of a deflate stream: the symbols of a parse counted, the cheapest of the three
// block types chosen for them, and the block written.
#ifndef CAVALITH_CODEC_DEFLATE_BLOCKS_H_
#define CAVALITH_CODEC_DEFLATE_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/deflate_format.h"
#include "codec/huffman_codes.h"

namespace cavalith::deflate {

// One symbol of a parse: a literal byte (Length 0) or a match.
struct Token {
  uint16_t Length;
  uint16_t Value;  // the literal, or the match's distance
};

struct Counts {
  uint32_t Literal[kLiteralCodes] = {};
  uint32_t Distance[kDistanceCodes] = {};
};

void CountToken(const Token& token, Counts& counts);

// The codes of one block with its own (dynamic) codes, and its bits.
struct DynamicCodes {
  uint8_t Literal[kLiteralCodes], Distance[kDistanceCodes];  // code lengths
  uint8_t Run[kLiteralCodes + kDistanceCodes];               // the code-length symbols 0..18
  uint8_t RunExtra[kLiteralCodes + kDistanceCodes];          // the extra bits' value of each
  size_t Runs = 0;
  uint8_t CodeLength[kCodeLengthCodes];  // the code-length code's lengths
  int Literals = 257, Distances = 1, CodeLengths = 4;
  uint64_t Bits = 0;  // header and data, without the 3 block-type bits
  void Add(int symbol, size_t extra) {
    Run[Runs] = static_cast<uint8_t>(symbol), RunExtra[Runs++] = static_cast<uint8_t>(extra);
  }
};

enum class BlockType { kStored, kFixed, kDynamic };

struct BlockChoice {
  BlockType Type;
  uint64_t Bits;  // with the block-type bits
};

// The scratch room for weighing blocks.
struct BlockWork {
  PackageWork Package{kLiteralCodes, kMaxBits};
  DynamicCodes Codes;
};

// Where a block begins, for ChooseBlock: the bits already written into the stream's last byte
// (0..7), or kUnknownStart for a block weighed before its place is known, whose stored bytes are
// then given the most padding.
inline constexpr int kUnknownStart = -1;

// The cheapest type for a block of these counts over bytes bytes of input that begins at
// start_bit, and its bits; for the last block of a stream (last, at a known start) the one that
// ends in the fewest whole bytes. Its dynamic codes are left in work.Codes.
BlockChoice ChooseBlock(const Counts& counts, size_t bytes, int start_bit, bool last,
                        BlockWork& work);

// Writes bits from the lowest bit of each byte up, as deflate does.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t value, int bits) {
    held_ |= static_cast<uint64_t>(value) << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<uint8_t>(held_));
      held_ >>= 8;
      count_ -= 8;
    }
  }
  void Align() {
    if (count_ > 0) Put(0, 8 - count_);
  }
  std::vector<uint8_t>& Out() { return out_; }
  // The bits written into the last byte so far, 0..7.
  int Pending() const { return count_; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t held_ = 0;
  int count_ = 0;
};

// Writes the bytes bytes at input as stored blocks of up to 65535 bytes each, the last of them
// final when last.
void WriteStored(const uint8_t* input, size_t bytes, bool last, BitWriter& bits);

// Writes the block of the count tokens with the fixed codes, or with its own codes as
// ChooseBlock left them in work (the last block of the stream when last).
void WriteCoded(BlockType type, const Token* tokens, size_t count, bool last, const BlockWork& work,
                BitWriter& bits);

}  // namespace cavalith::deflate

#endif  // CAVALITH_CODEC_DEFLATE_BLOCKS_H_
