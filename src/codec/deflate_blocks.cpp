// Deflate blocks: counted, weighed and written.
#include "codec/deflate_blocks.h"

#include <algorithm>
#include <utility>

namespace cavalith::deflate {

namespace {

// Gives each code at least two symbols: zlib's decoder refuses incomplete codes, and a code of
// one symbol is incomplete.
void KeepTwo(uint32_t* counts, int size) {
  int used = 0;
  for (int s = 0; s < size; ++s) used += counts[s] > 0;
  for (int s = 0; s < size && used < 2; ++s) {
    if (counts[s] == 0) {
      counts[s] = 1;
      ++used;
    }
  }
}

// The bits of the symbols counted, with their extra bits and the block end, under the codes of
// these lengths.
uint64_t DataBits(const Counts& counts, const uint8_t* literal, const uint8_t* distance) {
  uint64_t bits = literal[kEndOfBlock];
  for (int s = 0; s < kLiteralCodes; ++s) {
    bits += static_cast<uint64_t>(counts.Literal[s]) * literal[s];
    if (s > kEndOfBlock) bits += static_cast<uint64_t>(counts.Literal[s]) * kLengthExtra[s - 257];
  }
  for (int s = 0; s < kDistanceCodes; ++s) {
    bits += static_cast<uint64_t>(counts.Distance[s]) * (distance[s] + kDistanceExtra[s]);
  }
  return bits;
}

// The lengths of the block's two codes, for the counts with the block end and at least two
// symbols in each; and how many of each the header lists (the zeros at the end left out).
void BuildCodeLengths(const Counts& counted, PackageWork& work, DynamicCodes& codes) {
  Counts counts = counted;
  counts.Literal[kEndOfBlock] = 1;
  KeepTwo(counts.Literal, kLiteralCodes);
  KeepTwo(counts.Distance, kDistanceCodes);
  LimitLengths(counts.Literal, kLiteralCodes, kMaxBits, codes.Literal, work);
  LimitLengths(counts.Distance, kDistanceCodes, kMaxBits, codes.Distance, work);
  codes.Literals = kLiteralCodes;
  while (codes.Literals > 257 && codes.Literal[codes.Literals - 1] == 0) --codes.Literals;
  codes.Distances = kDistanceCodes;
  while (codes.Distances > 1 && codes.Distance[codes.Distances - 1] == 0) --codes.Distances;
}

// One run of run equal code lengths of value in the symbols of the code-length code: 16
// repeats the length before 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
void AddRun(uint8_t value, size_t run, DynamicCodes& codes) {
  if (value == 0) {
    while (run >= 11) {
      const size_t r = std::min<size_t>(run, 138);
      codes.Add(18, r - 11);
      run -= r;
    }
    if (run >= 3) {
      codes.Add(17, run - 3);
      run = 0;
    }
  } else {
    codes.Add(value, 0);
    --run;
    while (run >= 3) {
      const size_t r = std::min<size_t>(run, 6);
      codes.Add(16, r - 3);
      run -= r;
    }
  }
  for (; run > 0; --run) codes.Add(value, 0);
}

// The listed code lengths of both codes, one after the other, as runs.
void BuildRuns(DynamicCodes& codes) {
  uint8_t lengths[kLiteralCodes + kDistanceCodes];
  const size_t count = static_cast<size_t>(codes.Literals + codes.Distances);
  std::copy(codes.Literal, codes.Literal + codes.Literals, lengths);
  std::copy(codes.Distance, codes.Distance + codes.Distances, lengths + codes.Literals);
  codes.Runs = 0;
  for (size_t i = 0; i < count;) {
    const uint8_t value = lengths[i];
    size_t run = 1;
    while (i + run < count && lengths[i + run] == value) ++run;
    i += run;
    AddRun(value, run, codes);
  }
}

// The code of the runs' symbols, and how many of its lengths the header lists.
void BuildCodeLengthCode(PackageWork& work, DynamicCodes& codes) {
  uint32_t run_counts[kCodeLengthCodes] = {};
  for (size_t i = 0; i < codes.Runs; ++i) ++run_counts[codes.Run[i]];
  KeepTwo(run_counts, kCodeLengthCodes);
  LimitLengths(run_counts, kCodeLengthCodes, kMaxCodeLengthBits, codes.CodeLength, work);
  codes.CodeLengths = kCodeLengthCodes;
  while (codes.CodeLengths > 4 && codes.CodeLength[kCodeLengthOrder[codes.CodeLengths - 1]] == 0) {
    --codes.CodeLengths;
  }
}

int RunExtraBits(uint8_t symbol) {
  return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

// The bits of a dynamic block's header: the three counts, the code-length code and the runs.
uint64_t HeaderBits(const DynamicCodes& codes) {
  uint64_t bits = 5 + 5 + 4 + 3 * static_cast<uint64_t>(codes.CodeLengths);
  for (size_t i = 0; i < codes.Runs; ++i) {
    const uint8_t symbol = codes.Run[i];
    bits += codes.CodeLength[symbol] + static_cast<uint64_t>(RunExtraBits(symbol));
  }
  return bits;
}

// The block's own codes for the counts, and its bits.
void BuildDynamic(const Counts& counted, PackageWork& work, DynamicCodes& codes) {
  BuildCodeLengths(counted, work, codes);
  BuildRuns(codes);
  BuildCodeLengthCode(work, codes);
  codes.Bits = HeaderBits(codes) + DataBits(counted, codes.Literal, codes.Distance);
}

// Stored bytes from start_bit on: each piece of up to 65535 bytes with its block type, the
// padding to the next byte (after the first piece, 5 bits) and its length twice.
uint64_t StoredBits(size_t bytes, int start_bit) {
  const uint64_t pieces = bytes == 0 ? 1 : (bytes + kStoredMax - 1) / kStoredMax;
  const uint64_t first_padding = start_bit < 0 ? 7 : (8 - (start_bit + 3) % 8) % 8;
  return pieces * (3 + 32) + first_padding + 5 * (pieces - 1) + 8 * static_cast<uint64_t>(bytes);
}

// literal_size: 286 lengths, or the fixed code's 288.
void WriteTokens(const Token* tokens, size_t count, const uint8_t* literal_lengths,
                 size_t literal_size, const uint8_t* distance_lengths, BitWriter& bits) {
  uint16_t literal[kFixedLiteralCodes], distance[kDistanceCodes];
  CanonicalCodes(literal_lengths, literal_size, literal);
  CanonicalCodes(distance_lengths, kDistanceCodes, distance);
  for (size_t t = 0; t < count; ++t) {
    const Token& token = tokens[t];
    if (token.Length == 0) {
      bits.Put(literal[token.Value], literal_lengths[token.Value]);
      continue;
    }
    const int code = kLengthCode[token.Length];
    bits.Put(literal[257 + code], literal_lengths[257 + code]);
    bits.Put(static_cast<uint32_t>(token.Length - kLengthBase[code]), kLengthExtra[code]);
    const int d = DistanceCode(token.Value);
    bits.Put(distance[d], distance_lengths[d]);
    bits.Put(static_cast<uint32_t>(token.Value - kDistanceBase[d]), kDistanceExtra[d]);
  }
  bits.Put(literal[kEndOfBlock], literal_lengths[kEndOfBlock]);
}

// A dynamic block's header after its type: the three counts, the code-length code, the runs.
void WriteDynamicHeader(const DynamicCodes& codes, BitWriter& bits) {
  bits.Put(static_cast<uint32_t>(codes.Literals - 257), 5);
  bits.Put(static_cast<uint32_t>(codes.Distances - 1), 5);
  bits.Put(static_cast<uint32_t>(codes.CodeLengths - 4), 4);
  for (int i = 0; i < codes.CodeLengths; ++i) bits.Put(codes.CodeLength[kCodeLengthOrder[i]], 3);
  uint16_t run_codes[kCodeLengthCodes];
  CanonicalCodes(codes.CodeLength, kCodeLengthCodes, run_codes);
  for (size_t i = 0; i < codes.Runs; ++i) {
    const uint8_t symbol = codes.Run[i];
    bits.Put(run_codes[symbol], codes.CodeLength[symbol]);
    if (symbol >= 16) bits.Put(codes.RunExtra[i], RunExtraBits(symbol));
  }
}

}  // namespace

void CountToken(const Token& token, Counts& counts) {
  if (token.Length == 0) {
    ++counts.Literal[token.Value];
  } else {
    ++counts.Literal[257 + kLengthCode[token.Length]];
    ++counts.Distance[DistanceCode(token.Value)];
  }
}

BlockChoice ChooseBlock(const Counts& counts, size_t bytes, int start_bit, bool last,
                        BlockWork& work) {
  // What a block costs: its bits; for the last block first the whole bytes the stream then ends
  // in, and its bits among equal bytes.
  const bool whole_bytes = last && start_bit >= 0;
  auto measure = [&](uint64_t bits) {
    const uint64_t ends_in = whole_bytes ? (static_cast<uint64_t>(start_bit) + bits + 7) / 8 : 0;
    return std::pair<uint64_t, uint64_t>(ends_in, bits);
  };
  BuildDynamic(counts, work.Package, work.Codes);
  BlockChoice choice{BlockType::kDynamic, 3 + work.Codes.Bits};
  const uint64_t fixed =
      3 + DataBits(counts, kFixedLiteralLengths.data(), kFixedDistanceLengths.data());
  if (measure(fixed) < measure(choice.Bits)) choice = {BlockType::kFixed, fixed};
  const uint64_t stored = StoredBits(bytes, start_bit);
  if (measure(stored) < measure(choice.Bits)) choice = {BlockType::kStored, stored};
  return choice;
}

void WriteStored(const uint8_t* input, size_t bytes, bool last, BitWriter& bits) {
  size_t done = 0;
  do {
    const size_t piece = std::min(bytes - done, kStoredMax);
    const bool final_piece = done + piece == bytes;
    bits.Put(last && final_piece ? 1 : 0, 1);
    bits.Put(0, 2);
    bits.Align();
    bits.Put(static_cast<uint32_t>(piece), 16);
    bits.Put(static_cast<uint32_t>(piece ^ 0xFFFF), 16);
    std::vector<uint8_t>& out = bits.Out();
    out.insert(out.end(), input + done, input + done + piece);
    done += piece;
  } while (done < bytes);
}

void WriteCoded(BlockType type, const Token* tokens, size_t count, bool last, const BlockWork& work,
                BitWriter& bits) {
  bits.Put(last ? 1 : 0, 1);
  if (type == BlockType::kFixed) {
    bits.Put(1, 2);
    WriteTokens(tokens, count, kFixedLiteralLengths.data(), kFixedLiteralLengths.size(),
                kFixedDistanceLengths.data(), bits);
    return;
  }
  bits.Put(2, 2);
  WriteDynamicHeader(work.Codes, bits);
  WriteTokens(tokens, count, work.Codes.Literal, kLiteralCodes, work.Codes.Distance, bits);
}

}  // namespace cavalith::deflate
