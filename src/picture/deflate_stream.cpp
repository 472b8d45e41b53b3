// A deflate encoder with a shortest-path parse.
//
// The search keeps a binary tree of the earlier places within the window for each hash of
// three bytes, ordered by the bytes that follow them, and notes for each place the nearest
// distance it meets for each match length (the distances given as hints are tried at every
// place). The parse is the cheapest path from the first byte to the last, found forward place
// by place; its bit costs come first from deflate's fixed codes and then, round after round,
// from the symbol counts of the parse before. The kept parse is cut into blocks where that
// makes the stream smaller; each block takes the cheapest of its own codes, the fixed codes or
// stored bytes.
//
// Everything is integer arithmetic in a fixed order, so the bytes are the same on every platform.
#include "picture/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace cavalith {

namespace {

constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kLiteralCodes = 286;  // literals, the block end (256) and 29 length codes
constexpr int kDistanceCodes = 30;
constexpr int kEndOfBlock = 256;
constexpr int kMaxBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr int kHashBits = 15;
constexpr size_t kStoredMax = 65535;

// Costs are in 1/kScale bits.
constexpr uint32_t kScale = 64;
constexpr int kScaleBits = 6;

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code-length code are written.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

int FloorLog2(uint32_t value) {
  int n = 0;
  while (value >>= 1) ++n;
  return n;
}

// The length code (0..28, for symbols 257..285) of each match length.
struct LengthCodes {
  uint8_t code[kMaxMatch + 1] = {};
  LengthCodes() {
    for (int c = 0; c < 29; ++c) {
      const int end = c + 1 < 29 ? kLengthBase[c + 1] : kMaxMatch + 1;
      for (int length = kLengthBase[c]; length < end && length <= kMaxMatch; ++length) {
        code[length] = static_cast<uint8_t>(c);
      }
    }
    code[kMaxMatch] = 28;
  }
};
const LengthCodes kLengthCodes;

int DistanceCode(int distance) {
  if (distance <= 4) return distance - 1;
  const int n = FloorLog2(static_cast<uint32_t>(distance - 1));
  return 2 * n + ((distance - 1) >> (n - 1) & 1);
}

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

// One symbol of a parse: a literal byte (Length 0) or a match.
struct Token {
  uint16_t Length;
  uint16_t Value;  // the literal, or the match's distance
};

struct Counts {
  uint32_t Literal[kLiteralCodes] = {};
  uint32_t Distance[kDistanceCodes] = {};
};

void CountToken(const Token& token, Counts& counts) {
  if (token.Length == 0) {
    ++counts.Literal[token.Value];
  } else {
    ++counts.Literal[257 + kLengthCodes.code[token.Length]];
    ++counts.Distance[DistanceCode(token.Value)];
  }
}

// Bit costs of each literal, each match length and each distance code.
struct CostModel {
  uint32_t Literal[256];
  uint32_t Length[kMaxMatch + 1];
  uint32_t Distance[kDistanceCodes];
};

CostModel FixedCosts() {
  CostModel model{};
  for (int c = 0; c < 256; ++c) model.Literal[c] = (c < 144 ? 8 : 9) * kScale;
  for (int length = kMinMatch; length <= kMaxMatch; ++length) {
    const int code = kLengthCodes.code[length];
    const int bits = 257 + code < 280 ? 7 : 8;
    model.Length[length] = static_cast<uint32_t>(bits + kLengthExtra[code]) * kScale;
  }
  for (int code = 0; code < kDistanceCodes; ++code) {
    model.Distance[code] = static_cast<uint32_t>(5 + kDistanceExtra[code]) * kScale;
  }
  return model;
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
  uint32_t literal[kLiteralCodes];
  uint32_t distance[kDistanceCodes];
  SymbolCosts(counts.Literal, kLiteralCodes, literal);
  SymbolCosts(counts.Distance, kDistanceCodes, distance);
  CostModel model{};
  for (int c = 0; c < 256; ++c) model.Literal[c] = literal[c];
  for (int length = kMinMatch; length <= kMaxMatch; ++length) {
    const int code = kLengthCodes.code[length];
    model.Length[length] = literal[257 + code] + static_cast<uint32_t>(kLengthExtra[code]) * kScale;
  }
  for (int code = 0; code < kDistanceCodes; ++code) {
    model.Distance[code] = distance[code] + static_cast<uint32_t>(kDistanceExtra[code]) * kScale;
  }
  return model;
}

size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) break;
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

// For each place of the input, the matches worth weighing: pairs of length and distance by
// growing distance and growing length, each the nearest distance found for the lengths from
// the previous pair's length + 1 up to its own.
class MatchTable {
 public:
  MatchTable(const uint8_t* data, size_t size, const DeflateOptions& options) {
    starts_.assign(size + 1, 0);
    if (size < static_cast<size_t>(kMinMatch)) return;
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    // A binary tree of the earlier places with the same hash, by the bytes that follow them;
    // the newest place at the root, so that each path down goes to older places.
    // It spans twice the window, so that a place a whole window back still has its children.
    std::vector<int32_t> child(4 * kWindow, -1);
    std::vector<int> hints;
    for (int hint : options.Hints) {
      if (hint >= 1 && hint <= kWindow &&
          std::find(hints.begin(), hints.end(), hint) == hints.end()) {
        hints.push_back(hint);
      }
    }
    std::sort(hints.begin(), hints.end());
    const size_t nice = static_cast<size_t>(std::clamp(options.NiceLength, kMinMatch, kMaxMatch));
    std::vector<uint32_t> found;  // length << 16 | distance
    size_t skip_until = 0;
    for (size_t p = 0; p < size; ++p) {
      starts_[p] = static_cast<uint32_t>(pairs_.size());
      if (p + kMinMatch > size) continue;
      const uint32_t h = Hash(data + p);
      const bool search = p >= skip_until;
      const size_t limit = std::min<size_t>(kMaxMatch, size - p);
      found.clear();
      if (search) {
        for (int hint : hints) {
          if (static_cast<size_t>(hint) > p) break;
          const size_t length = MatchLength(data + p, data + p - hint, limit);
          if (length >= kMinMatch) {
            found.push_back(static_cast<uint32_t>(length << 16 | static_cast<size_t>(hint)));
          }
        }
      }
      // Puts p at the root of its tree, noting on the way the matches longer than those before.
      {
        const size_t nice_here = std::min(nice, limit);
        int32_t node = head[h];
        head[h] = static_cast<int32_t>(p);
        int32_t* smaller = &child[2 * (p & (2 * kWindow - 1))];
        int32_t* larger = smaller + 1;
        size_t smaller_length = 0, larger_length = 0, length = 0, best = kMinMatch - 1;
        for (int depth = options.MaxChain;; --depth) {
          if (node < 0 || p - static_cast<size_t>(node) > kWindow || depth <= 0) {
            *smaller = *larger = -1;
            break;
          }
          const uint8_t* match = data + node;
          int32_t* const pair = &child[2 * (static_cast<size_t>(node) & (2 * kWindow - 1))];
          if (match[length] == data[p + length]) {
            length +=
                1 + MatchLength(data + p + length + 1, match + length + 1, limit - length - 1);
            if (search && length > best) {
              best = length;
              found.push_back(
                  static_cast<uint32_t>(length << 16 | (p - static_cast<size_t>(node))));
            }
            if (length >= nice_here) {
              *smaller = pair[0];
              *larger = pair[1];
              break;
            }
          }
          if (match[length] < data[p + length]) {
            *smaller = node;
            smaller = &pair[1];
            node = *smaller;
            smaller_length = length;
          } else {
            *larger = node;
            larger = &pair[0];
            node = *larger;
            larger_length = length;
          }
          length = std::min(smaller_length, larger_length);
        }
      }
      if (search) {
        // By growing distance, each kept pair longer than all nearer ones.
        std::sort(found.begin(), found.end(), [](uint32_t a, uint32_t b) {
          return (a & 0xFFFF) != (b & 0xFFFF) ? (a & 0xFFFF) < (b & 0xFFFF) : a > b;
        });
        size_t longest = 0;
        for (uint32_t pair : found) {
          if ((pair >> 16) > longest) {
            longest = pair >> 16;
            pairs_.push_back(pair);
          }
        }
        if (longest >= nice) skip_until = p + longest;
      }
    }
    starts_[size] = static_cast<uint32_t>(pairs_.size());
  }

  const uint32_t* begin(size_t p) const { return pairs_.data() + starts_[p]; }
  const uint32_t* end(size_t p) const { return pairs_.data() + starts_[p + 1]; }

 private:
  static uint32_t Hash(const uint8_t* p) {
    const uint32_t x = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16;
    return (x * 2654435761u) >> (32 - kHashBits);
  }

  std::vector<uint32_t> starts_;
  std::vector<uint32_t> pairs_;
};

// The cheapest path through the input under model, as tokens.
void ShortestParse(const uint8_t* data, size_t size, const MatchTable& matches,
                   const CostModel& model, std::vector<Token>& tokens) {
  constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> cost(size + 1, kUnreached);
  std::vector<Token> step(size + 1, Token{0, 0});
  cost[0] = 0;
  for (size_t p = 0; p < size; ++p) {
    const uint64_t here = cost[p];
    const uint64_t literal = here + model.Literal[data[p]];
    if (literal < cost[p + 1]) {
      cost[p + 1] = literal;
      step[p + 1] = Token{0, data[p]};
    }
    uint32_t length = kMinMatch;
    for (const uint32_t* pair = matches.begin(p); pair != matches.end(p); ++pair) {
      const uint32_t longest = *pair >> 16;
      const uint32_t distance = *pair & 0xFFFF;
      const uint64_t base = here + model.Distance[DistanceCode(static_cast<int>(distance))];
      for (; length <= longest; ++length) {
        const uint64_t total = base + model.Length[length];
        if (total < cost[p + length]) {
          cost[p + length] = total;
          step[p + length] = Token{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
        }
      }
    }
  }
  tokens.clear();
  for (size_t p = size; p > 0;) {
    const Token token = step[p];
    tokens.push_back(token);
    p -= token.Length == 0 ? 1 : token.Length;
  }
  std::reverse(tokens.begin(), tokens.end());
}

// Room for package-merge over up to symbols symbols and limit bits, taken once so that the
// codes of the many blocks weighed need no allocation.
struct PackageWork {
  PackageWork(size_t symbols, int limit)
      : Symbols(symbols),
        Weight(static_cast<size_t>(limit) * 2 * symbols),
        Leaf(static_cast<size_t>(limit) * 2 * symbols),
        Size(static_cast<size_t>(limit)) {}
  std::vector<int> Symbols;
  std::vector<uint64_t> Weight;  // the lists one after the other, 2 * symbols items each
  std::vector<uint8_t> Leaf;
  std::vector<size_t> Size;
};

// The lengths of LimitedCodeLengths into lengths (n of them).
void LimitLengths(const uint32_t* counts, size_t n, int limit, uint8_t* lengths, PackageWork& w) {
  std::fill(lengths, lengths + n, 0);
  size_t used = 0;
  for (size_t s = 0; s < n; ++s) {
    if (counts[s] == 0) continue;
    // By growing count, equal counts by symbol (an insertion sort: it keeps their order).
    size_t at = used++;
    while (at > 0 && counts[w.Symbols[at - 1]] > counts[s]) {
      w.Symbols[at] = w.Symbols[at - 1];
      --at;
    }
    w.Symbols[at] = static_cast<int>(s);
  }
  if (used == 0) return;
  if (used == 1) {
    lengths[w.Symbols[0]] = 1;
    return;
  }
  // Package-merge: list 0 holds the symbols by growing count; each next list merges them with
  // the pairs of the list before. The first 2n - 2 items of the last list, followed back down,
  // give each symbol one bit for each list where it is among the items taken.
  const size_t keep = 2 * used - 2;
  const size_t stride = 2 * w.Symbols.size();
  uint64_t* const weight = w.Weight.data();
  uint8_t* const leaf = w.Leaf.data();
  for (size_t i = 0; i < used; ++i) weight[i] = counts[w.Symbols[i]], leaf[i] = 1;
  w.Size[0] = used;
  for (size_t level = 1; level < static_cast<size_t>(limit); ++level) {
    const uint64_t* below = weight + (level - 1) * stride;
    const size_t below_size = w.Size[level - 1];
    uint64_t* list = weight + level * stride;
    uint8_t* list_leaf = leaf + level * stride;
    size_t size = 0, next_leaf = 0, pair = 0;
    while (size < keep && (next_leaf < used || pair + 1 < below_size)) {
      const bool has_pair = pair + 1 < below_size;
      const uint64_t pair_weight = has_pair ? below[pair] + below[pair + 1] : 0;
      if (next_leaf < used && (!has_pair || weight[next_leaf] <= pair_weight)) {
        list[size] = weight[next_leaf++], list_leaf[size++] = 1;
      } else {
        list[size] = pair_weight, list_leaf[size++] = 0;
        pair += 2;
      }
    }
    w.Size[level] = size;
  }
  size_t take = keep;
  for (size_t level = static_cast<size_t>(limit); level-- > 0;) {
    const uint8_t* list_leaf = leaf + level * stride;
    const size_t size = std::min(take, w.Size[level]);
    size_t leaves = 0;
    for (size_t i = 0; i < size; ++i) leaves += list_leaf[i];
    for (size_t i = 0; i < leaves; ++i) ++lengths[w.Symbols[i]];
    take = 2 * (size - leaves);
  }
}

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

// The codes of one block with its own (dynamic) codes, and its bits.
struct DynamicCodes {
  uint8_t Literal[kLiteralCodes], Distance[kDistanceCodes];  // code lengths
  uint8_t Run[kLiteralCodes + kDistanceCodes];               // the code-length symbols 0..18
  uint8_t RunExtra[kLiteralCodes + kDistanceCodes];          // the extra bits' value of each
  size_t Runs = 0;
  uint8_t CodeLength[19];  // the code-length code's lengths
  int Literals = 257, Distances = 1, CodeLengths = 4;
  uint64_t Bits = 0;  // header and data, without the 3 block-type bits
  void Add(int symbol, size_t extra) {
    Run[Runs] = static_cast<uint8_t>(symbol), RunExtra[Runs++] = static_cast<uint8_t>(extra);
  }
};

void BuildDynamic(const Counts& counted, PackageWork& work, DynamicCodes& codes) {
  Counts counts = counted;
  counts.Literal[kEndOfBlock] = 1;
  KeepTwo(counts.Literal, kLiteralCodes);
  KeepTwo(counts.Distance, kDistanceCodes);
  codes.Runs = 0;
  LimitLengths(counts.Literal, kLiteralCodes, kMaxBits, codes.Literal, work);
  LimitLengths(counts.Distance, kDistanceCodes, kMaxBits, codes.Distance, work);
  codes.Literals = kLiteralCodes;
  while (codes.Literals > 257 && codes.Literal[codes.Literals - 1] == 0) --codes.Literals;
  codes.Distances = kDistanceCodes;
  while (codes.Distances > 1 && codes.Distance[codes.Distances - 1] == 0) --codes.Distances;
  uint8_t lengths[kLiteralCodes + kDistanceCodes];
  const size_t count = static_cast<size_t>(codes.Literals + codes.Distances);
  std::copy(codes.Literal, codes.Literal + codes.Literals, lengths);
  std::copy(codes.Distance, codes.Distance + codes.Distances, lengths + codes.Literals);
  // Runs of code lengths: 16 repeats the length before 3-6 times, 17 and 18 give 3-10 and
  // 11-138 zeros.
  for (size_t i = 0; i < count;) {
    const uint8_t value = lengths[i];
    size_t run = 1;
    while (i + run < count && lengths[i + run] == value) ++run;
    i += run;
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
  uint32_t run_counts[19] = {};
  for (size_t i = 0; i < codes.Runs; ++i) ++run_counts[codes.Run[i]];
  KeepTwo(run_counts, 19);
  LimitLengths(run_counts, 19, kMaxCodeLengthBits, codes.CodeLength, work);
  codes.CodeLengths = 19;
  while (codes.CodeLengths > 4 && codes.CodeLength[kCodeLengthOrder[codes.CodeLengths - 1]] == 0) {
    --codes.CodeLengths;
  }
  uint64_t bits = 5 + 5 + 4 + 3 * static_cast<uint64_t>(codes.CodeLengths);
  for (size_t i = 0; i < codes.Runs; ++i) {
    const uint8_t symbol = codes.Run[i];
    bits += codes.CodeLength[symbol] + (symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0);
  }
  for (int s = 0; s < kLiteralCodes; ++s) {
    bits += static_cast<uint64_t>(counted.Literal[s]) * codes.Literal[s];
    if (s > kEndOfBlock) bits += static_cast<uint64_t>(counted.Literal[s]) * kLengthExtra[s - 257];
  }
  bits += codes.Literal[kEndOfBlock];
  for (int s = 0; s < kDistanceCodes; ++s) {
    bits += static_cast<uint64_t>(counted.Distance[s]) * (codes.Distance[s] + kDistanceExtra[s]);
  }
  codes.Bits = bits;
}

std::vector<uint8_t> FixedLiteralLengths() {
  std::vector<uint8_t> lengths(288);
  for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  return lengths;
}

uint64_t FixedBits(const Counts& counts) {
  static const std::vector<uint8_t> lengths = FixedLiteralLengths();
  uint64_t bits = lengths[kEndOfBlock];
  for (int s = 0; s < kLiteralCodes; ++s) {
    bits += static_cast<uint64_t>(counts.Literal[s]) * lengths[s];
    if (s > kEndOfBlock) bits += static_cast<uint64_t>(counts.Literal[s]) * kLengthExtra[s - 257];
  }
  for (int s = 0; s < kDistanceCodes; ++s) {
    bits += static_cast<uint64_t>(counts.Distance[s]) * (5 + kDistanceExtra[s]);
  }
  return bits;
}

// Stored bytes: each piece of up to 65535 bytes with its block type, at most 7 bits to the next
// byte, and its length twice.
uint64_t StoredBits(size_t bytes) {
  const uint64_t pieces = bytes == 0 ? 1 : (bytes + kStoredMax - 1) / kStoredMax;
  return pieces * (3 + 7 + 32) + 8 * static_cast<uint64_t>(bytes) - 3;
}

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

 private:
  std::vector<uint8_t>& out_;
  uint64_t held_ = 0;
  int count_ = 0;
};

// The canonical codes of lengths, bit-reversed for writing from the lowest bit.
void CanonicalCodes(const uint8_t* lengths, size_t size, uint16_t* codes) {
  int per_length[kMaxBits + 1] = {};
  for (size_t s = 0; s < size; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  uint32_t next[kMaxBits + 2] = {};
  uint32_t code = 0;
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    code = (code + static_cast<uint32_t>(per_length[bits - 1])) << 1;
    next[bits] = code;
  }
  for (size_t s = 0; s < size; ++s) {
    const int length = lengths[s];
    codes[s] = 0;
    if (length == 0) continue;
    uint32_t value = next[length]++;
    uint32_t reversed = 0;
    for (int b = 0; b < length; ++b, value >>= 1) reversed = reversed << 1 | (value & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

// literal_size: 286 lengths, or the fixed code's 288 (whose last two shape the code).
void WriteTokens(const Token* tokens, size_t count, const uint8_t* literal_lengths,
                 size_t literal_size, const uint8_t* distance_lengths, BitWriter& bits) {
  uint16_t literal[288], distance[kDistanceCodes];
  CanonicalCodes(literal_lengths, literal_size, literal);
  CanonicalCodes(distance_lengths, kDistanceCodes, distance);
  for (size_t t = 0; t < count; ++t) {
    const Token& token = tokens[t];
    if (token.Length == 0) {
      bits.Put(literal[token.Value], literal_lengths[token.Value]);
      continue;
    }
    const int code = kLengthCodes.code[token.Length];
    bits.Put(literal[257 + code], literal_lengths[257 + code]);
    bits.Put(static_cast<uint32_t>(token.Length - kLengthBase[code]), kLengthExtra[code]);
    const int d = DistanceCode(token.Value);
    bits.Put(distance[d], distance_lengths[d]);
    bits.Put(static_cast<uint32_t>(token.Value - kDistanceBase[d]), kDistanceExtra[d]);
  }
  bits.Put(literal[kEndOfBlock], literal_lengths[kEndOfBlock]);
}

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

BlockChoice ChooseBlock(const Counts& counts, size_t bytes, BlockWork& work) {
  BuildDynamic(counts, work.Package, work.Codes);
  BlockChoice choice{BlockType::kDynamic, 3 + work.Codes.Bits};
  const uint64_t fixed = 3 + FixedBits(counts);
  if (fixed < choice.Bits) choice = {BlockType::kFixed, fixed};
  const uint64_t stored = 3 + StoredBits(bytes);
  if (stored < choice.Bits) choice = {BlockType::kStored, stored};
  return choice;
}

void WriteBlock(const uint8_t* data, size_t first_byte, size_t bytes, const Token* tokens,
                size_t count, bool last, BlockWork& work, BitWriter& bits) {
  Counts counts;
  for (size_t t = 0; t < count; ++t) CountToken(tokens[t], counts);
  const BlockChoice choice = ChooseBlock(counts, bytes, work);
  if (choice.Type == BlockType::kStored) {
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
      out.insert(out.end(), data + first_byte + done, data + first_byte + done + piece);
      done += piece;
    } while (done < bytes);
    return;
  }
  bits.Put(last ? 1 : 0, 1);
  if (choice.Type == BlockType::kFixed) {
    bits.Put(1, 2);
    static const std::vector<uint8_t> literal = FixedLiteralLengths();
    static const std::vector<uint8_t> distance(kDistanceCodes, 5);
    WriteTokens(tokens, count, literal.data(), literal.size(), distance.data(), bits);
    return;
  }
  bits.Put(2, 2);
  const DynamicCodes& codes = work.Codes;  // as ChooseBlock built them
  bits.Put(static_cast<uint32_t>(codes.Literals - 257), 5);
  bits.Put(static_cast<uint32_t>(codes.Distances - 1), 5);
  bits.Put(static_cast<uint32_t>(codes.CodeLengths - 4), 4);
  for (int i = 0; i < codes.CodeLengths; ++i) bits.Put(codes.CodeLength[kCodeLengthOrder[i]], 3);
  uint16_t run_codes[19];
  CanonicalCodes(codes.CodeLength, 19, run_codes);
  for (size_t i = 0; i < codes.Runs; ++i) {
    const uint8_t symbol = codes.Run[i];
    bits.Put(run_codes[symbol], codes.CodeLength[symbol]);
    if (symbol >= 16) bits.Put(codes.RunExtra[i], symbol == 16 ? 2 : symbol == 17 ? 3 : 7);
  }
  WriteTokens(tokens, count, codes.Literal, kLiteralCodes, codes.Distance, bits);
}

uint64_t SingleBlockBits(const std::vector<Token>& tokens, size_t size, BlockWork& work) {
  Counts counts;
  for (const Token& token : tokens) CountToken(token, counts);
  return ChooseBlock(counts, size, work).Bits;
}

}  // namespace

std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& counts, int limit) {
  std::vector<uint8_t> lengths(counts.size(), 0);
  PackageWork work(counts.size(), limit);
  LimitLengths(counts.data(), counts.size(), limit, lengths.data(), work);
  return lengths;
}

void DeflateBlocks(const uint8_t* data, size_t size, const DeflateOptions& options,
                   std::vector<uint8_t>& out) {
  const MatchTable matches(data, size, options);
  BlockWork work;
  std::vector<Token> best, tokens;
  ShortestParse(data, size, matches, FixedCosts(), best);
  uint64_t best_bits = SingleBlockBits(best, size, work);
  Counts counts;
  for (const Token& token : best) CountToken(token, counts);
  for (int round = 0; round < options.Rounds; ++round) {
    ShortestParse(data, size, matches, CountedCosts(counts), tokens);
    counts = Counts();
    for (const Token& token : tokens) CountToken(token, counts);
    const uint64_t bits = SingleBlockBits(tokens, size, work);
    if (bits < best_bits) {
      best_bits = bits;
      best.swap(tokens);
    }
  }

  // The places where a block may begin: the first token that begins SplitBytes or more after
  // the place before.
  std::vector<size_t> cut_token{0}, cut_byte{0};
  if (options.SplitBytes > 0) {
    size_t byte = 0;
    for (size_t t = 0; t < best.size(); ++t) {
      if (byte >= cut_byte.back() + options.SplitBytes && t > cut_token.back()) {
        cut_token.push_back(t);
        cut_byte.push_back(byte);
      }
      byte += best[t].Length == 0 ? 1 : best[t].Length;
    }
  }
  cut_token.push_back(best.size());
  cut_byte.push_back(size);
  const size_t pieces = cut_token.size() - 1;
  // The counts of the pieces, summed from the first, so that any run of pieces is a difference.
  std::vector<Counts> prefix(pieces + 1);
  for (size_t k = 0; k < pieces; ++k) {
    prefix[k + 1] = prefix[k];
    for (size_t t = cut_token[k]; t < cut_token[k + 1]; ++t) CountToken(best[t], prefix[k + 1]);
  }
  // The fewest bits for the pieces before each cut, and where the last block before it begins.
  std::vector<uint64_t> least(pieces + 1, std::numeric_limits<uint64_t>::max());
  std::vector<size_t> from(pieces + 1, 0);
  least[0] = 0;
  for (size_t j = 1; j <= pieces; ++j) {
    for (size_t i = 0; i < j; ++i) {
      Counts range;
      for (int s = 0; s < kLiteralCodes; ++s)
        range.Literal[s] = prefix[j].Literal[s] - prefix[i].Literal[s];
      for (int s = 0; s < kDistanceCodes; ++s) {
        range.Distance[s] = prefix[j].Distance[s] - prefix[i].Distance[s];
      }
      const uint64_t bits = least[i] + ChooseBlock(range, cut_byte[j] - cut_byte[i], work).Bits;
      if (bits < least[j]) {
        least[j] = bits;
        from[j] = i;
      }
    }
  }
  std::vector<size_t> blocks;
  for (size_t j = pieces; j > 0; j = from[j]) blocks.push_back(j);
  blocks.push_back(0);
  std::reverse(blocks.begin(), blocks.end());

  BitWriter bits(out);
  for (size_t b = 0; b + 1 < blocks.size(); ++b) {
    const size_t i = blocks[b], j = blocks[b + 1];
    WriteBlock(data, cut_byte[i], cut_byte[j] - cut_byte[i], best.data() + cut_token[i],
               cut_token[j] - cut_token[i], b + 2 == blocks.size(), work, bits);
  }
  bits.Align();
}

void ZlibStream(const uint8_t* data, size_t size, const DeflateOptions& options,
                std::vector<uint8_t>& out) {
  out.push_back(0x78);  // deflate with a 32 KiB window
  out.push_back(0xDA);  // the most compression; the header's check
  DeflateBlocks(data, size, options, out);
  uLong adler = adler32(0, nullptr, 0);
  size_t done = 0;
  while (done < size) {
    const size_t piece = std::min<size_t>(size - done, size_t{1} << 30);
    adler = adler32(adler, data + done, static_cast<uInt>(piece));
    done += piece;
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
}

}  // namespace cavalith
