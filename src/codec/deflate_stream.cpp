// A deflate encoder with a shortest-path parse.
//
// The match search (codec/match_table.h) gives each place the matches worth weighing. The parse
// is the cheapest path from the first byte to the last, found forward place by place; its bit
// costs come first from deflate's fixed codes and then, round after round, from the symbol
// counts of the parse before. The kept parse is cut into blocks where that makes the stream
// smaller; then, round after round while the piece gets smaller, each block is parsed again
// under the costs of its own symbols and the blocks are chosen again. Each block takes the
// cheapest of its own codes, the fixed codes or stored bytes (codec/deflate_blocks.h).
//
// Everything is integer arithmetic in a fixed order, so the bytes are the same on every platform.
#include "codec/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "codec/deflate_blocks.h"
#include "codec/deflate_format.h"
#include "codec/huffman_codes.h"
#include "codec/match_table.h"
#include "codec/quick_parse.h"

namespace cavalith {

namespace {

using namespace deflate;

// Costs are in 1/kScale bits.
constexpr uint32_t kScale = 64;
constexpr int kScaleBits = 6;

// The largest piece of input compressed at once, so that the cost of a path through it fits 32
// bits.
constexpr size_t kMostChunkBytes = size_t{1} << 20;

// log2(value) in 1/kScale bits, by integer arithmetic: the whole part from the highest bit, each
// bit of the fraction from squaring the normalised value.
uint32_t Log2Scaled(uint32_t value) {
  const int whole = FloorLog2(value);
  uint64_t y = static_cast<uint64_t>(value) << (31 - whole);  // 1.31 fixed point in [1, 2)
  uint32_t fraction = 0;
  for (int bit = 0; bit < kScaleBits; ++bit) {
    y = (y * y) >> 31;
    fraction <<= 1;
    if (y >= (uint64_t{1} << 32)) {
      y >>= 1;
      fraction |= 1;
    }
  }
  return static_cast<uint32_t>(whole) * kScale + fraction;
}

// Bit costs of each literal, each match length and each distance code.
struct CostModel {
  uint32_t Literal[256];
  uint32_t Length[kMaxMatch + 1];
  uint32_t Distance[kDistanceCodes];
};

// The costs of a literal code (286 symbols) and a distance code given by their symbols' costs.
CostModel ModelOf(const uint32_t* literal, const uint32_t* distance) {
  CostModel model{};
  for (int c = 0; c < 256; ++c) model.Literal[c] = literal[c];
  for (int length = kMinMatch; length <= kMaxMatch; ++length) {
    const int code = kLengthCode[length];
    model.Length[length] = literal[257 + code] + static_cast<uint32_t>(kLengthExtra[code]) * kScale;
  }
  for (int code = 0; code < kDistanceCodes; ++code) {
    model.Distance[code] = distance[code] + static_cast<uint32_t>(kDistanceExtra[code]) * kScale;
  }
  return model;
}

CostModel FixedCosts() {
  uint32_t literal[kLiteralCodes], distance[kDistanceCodes];
  for (int s = 0; s < kLiteralCodes; ++s) literal[s] = kFixedLiteralLengths[s] * kScale;
  for (int s = 0; s < kDistanceCodes; ++s) distance[s] = kFixedDistanceLengths[s] * kScale;
  return ModelOf(literal, distance);
}

// The cost of a symbol of count among total: -log2 of its share, at least one bit; a symbol not
// used so far costs a bit more than one used once.
void SymbolCosts(const uint32_t* counts, int size, uint32_t* costs) {
  uint64_t total = 0;
  for (int s = 0; s < size; ++s) total += counts[s];
  const uint32_t all = Log2Scaled(static_cast<uint32_t>(std::max<uint64_t>(total, 1)));
  for (int s = 0; s < size; ++s) {
    const uint32_t own = counts[s] > 0 ? Log2Scaled(counts[s]) : 0;
    uint32_t cost = all > own ? all - own : 0;
    if (counts[s] == 0) cost += kScale;
    costs[s] = std::max(cost, kScale);
  }
}

CostModel CountedCosts(const Counts& counts) {
  uint32_t literal[kLiteralCodes], distance[kDistanceCodes];
  SymbolCosts(counts.Literal, kLiteralCodes, literal);
  SymbolCosts(counts.Distance, kDistanceCodes, distance);
  return ModelOf(literal, distance);
}

// The tokens of the path that ends at the last place, read back from the step that reached
// each place (length << 16 | distance for a match, the byte for a literal).
void TracePath(const std::vector<uint32_t>& step, std::vector<Token>& tokens) {
  tokens.clear();
  for (size_t p = step.size() - 1; p > 0;) {
    const Token token{static_cast<uint16_t>(step[p] >> 16), static_cast<uint16_t>(step[p])};
    tokens.push_back(token);
    p -= token.Length == 0 ? 1 : token.Length;
  }
  std::reverse(tokens.begin(), tokens.end());
}

// The cheapest path under model through the input from first to end, as tokens; no match
// reaches past end. A path's cost fits 32 bits: a byte costs less than 2^11 in a piece of at
// most kMostChunkBytes.
void ShortestParse(const uint8_t* data, size_t first, size_t end, const MatchTable& matches,
                   const CostModel& model, std::vector<Token>& tokens) {
  constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> cost(end - first + 1, kUnreached);
  std::vector<uint32_t> step(end - first + 1, 0);
  cost[0] = 0;
  for (size_t p = 0; p + first < end; ++p) {
    const uint32_t here = cost[p];
    const uint8_t byte = data[first + p];
    const uint32_t literal = here + model.Literal[byte];
    if (literal < cost[p + 1]) cost[p + 1] = literal, step[p + 1] = byte;
    const uint32_t room = static_cast<uint32_t>(std::min<size_t>(end - first - p, kMaxMatch));
    uint32_t length = kMinMatch;
    // Each length's place from p on, reached more cheaply or not: the loop has no branch, so
    // that the compiler may do several lengths at once.
    uint32_t* const reached = cost.data() + p;
    uint32_t* const by = step.data() + p;
    for (const uint32_t* pair = matches.begin(first + p); pair != matches.end(first + p); ++pair) {
      const uint32_t longest = std::min(*pair >> 16, room);
      const uint32_t distance = *pair & 0xFFFF;
      if (distance == 0) {  // the lengths up to longest are not worth weighing here
        length = std::max(length, longest + 1);
        continue;
      }
      const uint32_t base = here + model.Distance[DistanceCode(static_cast<int>(distance))];
      for (; length <= longest; ++length) {
        const uint32_t total = base + model.Length[length];
        const bool cheaper = total < reached[length];
        reached[length] = cheaper ? total : reached[length];
        by[length] = cheaper ? (length << 16 | distance) : by[length];
      }
    }
  }
  TracePath(step, tokens);
}

Counts CountsOf(const Token* tokens, size_t count) {
  Counts counts;
  for (size_t t = 0; t < count; ++t) CountToken(tokens[t], counts);
  return counts;
}

uint64_t SingleBlockBits(const std::vector<Token>& tokens, size_t bytes, BlockWork& work) {
  return ChooseBlock(CountsOf(tokens.data(), tokens.size()), bytes, kUnknownStart, false, work)
      .Bits;
}

// The parse of the fixed codes' costs and then rounds parses each under the costs of the one
// before; the one that makes the smallest single block.
std::vector<Token> BestParse(const uint8_t* data, size_t first, size_t size,
                             const MatchTable& matches, int rounds, BlockWork& work) {
  std::vector<Token> best, tokens;
  ShortestParse(data, first, size, matches, FixedCosts(), best);
  uint64_t best_bits = SingleBlockBits(best, size - first, work);
  Counts counts = CountsOf(best.data(), best.size());
  for (int round = 0; round < rounds; ++round) {
    ShortestParse(data, first, size, matches, CountedCosts(counts), tokens);
    counts = CountsOf(tokens.data(), tokens.size());
    const uint64_t bits = SingleBlockBits(tokens, size - first, work);
    if (bits < best_bits) {
      best_bits = bits;
      best.swap(tokens);
    }
  }
  return best;
}

// The most pieces a block search weighs in one piece of input, and the most pieces one block
// may span: they bound the blocks weighed to a number linear in the input.
constexpr size_t kMostPieces = 64;
constexpr size_t kMostPiecesInABlock = 24;

// The places where a block may begin, as the token and the byte there (counted from the
// piece's start): the first token that begins split or more bytes after the place before (none
// but the first when split is 0), and the end.
struct CutPlaces {
  std::vector<size_t> Token{0}, Byte{0};
};

CutPlaces CutPlacesOf(const std::vector<Token>& tokens, size_t bytes, size_t split) {
  CutPlaces cuts;
  if (split > 0) {
    split = std::max(split, (bytes + kMostPieces - 1) / kMostPieces);
    size_t byte = 0;
    for (size_t t = 0; t < tokens.size(); ++t) {
      if (byte >= cuts.Byte.back() + split && t > cuts.Token.back()) {
        cuts.Token.push_back(t);
        cuts.Byte.push_back(byte);
      }
      byte += tokens[t].Length == 0 ? 1 : tokens[t].Length;
    }
  }
  cuts.Token.push_back(tokens.size());
  cuts.Byte.push_back(bytes);
  return cuts;
}

// The counts of the pieces between the cuts, summed from the first, so that any run of pieces
// is a difference.
std::vector<Counts> PrefixCounts(const std::vector<Token>& tokens, const CutPlaces& cuts) {
  const size_t pieces = cuts.Token.size() - 1;
  std::vector<Counts> prefix(pieces + 1);
  for (size_t k = 0; k < pieces; ++k) {
    prefix[k + 1] = prefix[k];
    for (size_t t = cuts.Token[k]; t < cuts.Token[k + 1]; ++t) CountToken(tokens[t], prefix[k + 1]);
  }
  return prefix;
}

Counts Difference(const Counts& to, const Counts& from) {
  Counts range;
  for (int s = 0; s < kLiteralCodes; ++s) range.Literal[s] = to.Literal[s] - from.Literal[s];
  for (int s = 0; s < kDistanceCodes; ++s) range.Distance[s] = to.Distance[s] - from.Distance[s];
  return range;
}

// The blocks of a piece: the indexes of the cuts where they begin, and the end's, and the bits
// they take.
struct Blocks {
  std::vector<size_t> Cuts;
  uint64_t Bits = 0;
};

// The cuts that make the blocks' bits fewest, from the first to the end, as indexes of cuts:
// for each cut, the fewest bits of the pieces before it and where the last block before it
// begins, a block spanning at most kMostPiecesInABlock pieces.
Blocks CheapestBlocks(const std::vector<Token>& tokens, const CutPlaces& cuts, BlockWork& work) {
  const std::vector<Counts> prefix = PrefixCounts(tokens, cuts);
  const size_t pieces = prefix.size() - 1;
  std::vector<uint64_t> least(pieces + 1, std::numeric_limits<uint64_t>::max());
  std::vector<size_t> from(pieces + 1, 0);
  least[0] = 0;
  for (size_t j = 1; j <= pieces; ++j) {
    for (size_t i = j > kMostPiecesInABlock ? j - kMostPiecesInABlock : 0; i < j; ++i) {
      const Counts range = Difference(prefix[j], prefix[i]);
      const size_t bytes = cuts.Byte[j] - cuts.Byte[i];
      const uint64_t bits = least[i] + ChooseBlock(range, bytes, kUnknownStart, false, work).Bits;
      if (bits < least[j]) least[j] = bits, from[j] = i;
    }
  }
  Blocks blocks;
  blocks.Bits = least[pieces];
  for (size_t j = pieces; j > 0; j = from[j]) blocks.Cuts.push_back(j);
  blocks.Cuts.push_back(0);
  std::reverse(blocks.Cuts.begin(), blocks.Cuts.end());
  return blocks;
}

// The parse of the piece of input from first on, block by block, each block's path under the
// costs of its own symbols in the parse before (tokens, cut into blocks as blocks says).
std::vector<Token> ParseByBlocks(const uint8_t* data, size_t first, const MatchTable& matches,
                                 const std::vector<Token>& tokens, const CutPlaces& cuts,
                                 const Blocks& blocks) {
  std::vector<Token> parse, part;
  for (size_t b = 0; b + 1 < blocks.Cuts.size(); ++b) {
    const size_t i = blocks.Cuts[b], j = blocks.Cuts[b + 1];
    const Counts counts = CountsOf(tokens.data() + cuts.Token[i], cuts.Token[j] - cuts.Token[i]);
    ShortestParse(data, first + cuts.Byte[i], first + cuts.Byte[j], matches, CountedCosts(counts),
                  part);
    parse.insert(parse.end(), part.begin(), part.end());
  }
  return parse;
}

// A piece of input where the full search does not pay: the quick parse makes it smaller than
// 1 / kQuickBelow of its bytes, or leaves it more than kQuickAbove / 64 of them.
constexpr uint64_t kQuickBelow = 256;
constexpr uint64_t kQuickAbove = 60;

bool FullSearchDoesNotPay(const std::vector<Token>& quick, size_t bytes, BlockWork& work) {
  const uint64_t bits = SingleBlockBits(quick, bytes, work);
  const uint64_t input_bits = 8 * static_cast<uint64_t>(bytes);
  return bits * kQuickBelow < input_bits || bits * 64 > input_bits * kQuickAbove;
}

}  // namespace

struct DeflateEncoder::State {
  State(const DeflateOptions& given, bool zlib_stream, std::vector<uint8_t>& out)
      : options(given), zlib(zlib_stream), bits(out) {
    chunk = std::clamp<size_t>(options.ChunkBytes, 1, kMostChunkBytes);
    if (options.SplitBytes > 0 && options.SplitBytes < chunk) {
      chunk = chunk / options.SplitBytes * options.SplitBytes;
    }
    search = {options.Hints, options.MaxChain, options.NiceLength, options.SkipInsideNice};
    hints = UsableHints(options.Hints);
  }

  // The tokens of the piece that waits in the buffer, by the quick parse or the full search,
  // and the blocks they are cut into: after the full search, the blocks' cheapest paths under
  // their own costs, round after round while that makes the piece smaller.
  void Compress(bool last) {
    const uint8_t* data = buffer.data();
    const size_t bytes = buffer.size() - history;
    std::vector<Token> tokens;
    QuickParse(data, history, buffer.size(), hints, tokens);
    std::optional<MatchTable> matches;
    if (!FullSearchDoesNotPay(tokens, bytes, work)) {
      matches.emplace(data, history, buffer.size(), search);
      tokens = BestParse(data, history, buffer.size(), *matches, options.Rounds, work);
    }
    CutPlaces cuts = CutPlacesOf(tokens, bytes, options.SplitBytes);
    Blocks blocks = CheapestBlocks(tokens, cuts, work);
    for (int round = 0; matches && round < options.BlockRounds; ++round) {
      std::vector<Token> again = ParseByBlocks(data, history, *matches, tokens, cuts, blocks);
      CutPlaces again_cuts = CutPlacesOf(again, bytes, options.SplitBytes);
      Blocks again_blocks = CheapestBlocks(again, again_cuts, work);
      if (again_blocks.Bits >= blocks.Bits) break;
      tokens.swap(again);
      cuts = std::move(again_cuts);
      blocks = std::move(again_blocks);
    }
    WriteBlocks(buffer.data() + history, tokens, cuts, blocks.Cuts, last);
    const size_t keep = std::min<size_t>(buffer.size(), kWindow);
    buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(keep));
    history = keep;
  }

  // Writes the blocks between the cuts, each of the type that ends it soonest where it begins;
  // a run of stored blocks is written as one.
  void WriteBlocks(const uint8_t* input, const std::vector<Token>& tokens, const CutPlaces& cuts,
                   const std::vector<size_t>& blocks, bool last) {
    bool stored = false;  // stored bytes wait to be written, from stored_from to stored_to
    size_t stored_from = 0, stored_to = 0;
    for (size_t b = 0; b + 1 < blocks.size(); ++b) {
      const size_t i = blocks[b], j = blocks[b + 1];
      const bool last_block = last && b + 2 == blocks.size();
      const Counts counts = CountsOf(tokens.data() + cuts.Token[i], cuts.Token[j] - cuts.Token[i]);
      const BlockChoice choice = ChooseBlock(counts, cuts.Byte[j] - cuts.Byte[i],
                                             stored ? 0 : bits.Pending(), last_block, work);
      if (choice.Type == BlockType::kStored) {
        if (!stored) stored_from = cuts.Byte[i];
        stored = true;
        stored_to = cuts.Byte[j];
        continue;
      }
      if (stored) WriteStored(input + stored_from, stored_to - stored_from, false, bits);
      stored = false;
      WriteCoded(choice.Type, tokens.data() + cuts.Token[i], cuts.Token[j] - cuts.Token[i],
                 last_block, work, bits);
    }
    if (stored) WriteStored(input + stored_from, stored_to - stored_from, last, bits);
  }

  DeflateOptions options;
  SearchOptions search;
  std::vector<int> hints;  // the usable ones, for the quick parse
  bool zlib;
  size_t chunk = 1;
  std::vector<uint8_t> buffer;  // the history, then the input not yet compressed
  size_t history = 0;
  BlockWork work;
  BitWriter bits;
  uLong adler = adler32(0, nullptr, 0);
};

DeflateEncoder::DeflateEncoder(const DeflateOptions& options, bool zlib, std::vector<uint8_t>& out)
    : state_(std::make_unique<State>(options, zlib, out)) {
  if (zlib) {
    out.push_back(0x78);  // deflate with a 32 KiB window
    out.push_back(0xDA);  // the most compression; the header's check
  }
}

DeflateEncoder::~DeflateEncoder() = default;

void DeflateEncoder::Write(const uint8_t* data, size_t size) {
  State& s = *state_;
  for (size_t done = 0; done < size;) {
    const size_t piece = std::min<size_t>(size - done, size_t{1} << 30);
    s.adler = adler32(s.adler, data + done, static_cast<uInt>(piece));
    done += piece;
  }
  while (size > 0) {
    if (s.buffer.size() - s.history == s.chunk) s.Compress(false);
    const size_t take = std::min(size, s.chunk - (s.buffer.size() - s.history));
    s.buffer.insert(s.buffer.end(), data, data + take);
    data += take;
    size -= take;
  }
}

void DeflateEncoder::Finish() {
  State& s = *state_;
  s.Compress(true);
  s.bits.Align();
  if (!s.zlib) return;
  std::vector<uint8_t>& out = s.bits.Out();
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(s.adler >> shift));
}

std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& counts, int limit) {
  std::vector<uint8_t> lengths(counts.size(), 0);
  PackageWork work(counts.size(), limit);
  LimitLengths(counts.data(), counts.size(), limit, lengths.data(), work);
  return lengths;
}

void DeflateBlocks(const uint8_t* data, size_t size, const DeflateOptions& options,
                   std::vector<uint8_t>& out) {
  DeflateEncoder encoder(options, false, out);
  encoder.Write(data, size);
  encoder.Finish();
}

void ZlibStream(const uint8_t* data, size_t size, const DeflateOptions& options,
                std::vector<uint8_t>& out) {
  DeflateEncoder encoder(options, true, out);
  encoder.Write(data, size);
  encoder.Finish();
}

}  // namespace cavalith
