// The quick greedy parse.
#include "codec/quick_parse.h"

#include <algorithm>

#include "codec/deflate_format.h"
#include "codec/match_table.h"

namespace cavalith::deflate {

namespace {

constexpr int kHashBits = 15;
// Earlier places of the same hash compared at each place.
constexpr int kChain = 8;
// The places inside a match up to this long are looked up later; inside a longer one, not.
constexpr size_t kInsertWithin = 32;

// The earlier places of each hash, newest first, within the window.
class HashChains {
 public:
  explicit HashChains(const uint8_t* data)
      : data_(data), head_(size_t{1} << kHashBits, -1), previous_(kWindow, -1) {}

  void Insert(size_t p) {
    const uint32_t h = Hash(p);
    previous_[p & (kWindow - 1)] = head_[h];
    head_[h] = static_cast<int32_t>(p);
  }

  // The longest match at p among the places of its hash, as length << 16 | distance, longer
  // than best_length; 0 when there is none.
  uint32_t Longest(size_t p, size_t limit, size_t best_length) const {
    uint32_t best = 0;
    int32_t node = head_[Hash(p)];
    for (int k = 0; k < kChain && node >= 0 && p - static_cast<size_t>(node) <= kWindow; ++k) {
      const size_t length = MatchLength(data_ + p, data_ + node, limit);
      if (length > best_length) {
        best_length = length;
        best = static_cast<uint32_t>(length << 16 | (p - static_cast<size_t>(node)));
        if (length == limit) break;
      }
      const int32_t next = previous_[static_cast<size_t>(node) & (kWindow - 1)];
      if (next >= node) break;
      node = next;
    }
    return best;
  }

 private:
  uint32_t Hash(size_t p) const {
    const uint8_t* b = data_ + p;
    const uint32_t x = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                       static_cast<uint32_t>(b[2]) << 16;
    return (x * 2654435761u) >> (32 - kHashBits);
  }

  const uint8_t* data_;
  std::vector<int32_t> head_;
  std::vector<int32_t> previous_;
};

// The longest match at p of a run (distance 1), the hints and the chains, as length << 16 |
// distance (0: none); of equal lengths the one tried first, so a run takes the distance that
// costs least.
uint32_t BestMatch(const uint8_t* data, size_t p, size_t limit, const std::vector<int>& hints,
                   const HashChains& chains) {
  uint32_t best = 0;
  size_t best_length = kMinMatch - 1;
  if (p > 0) {
    const size_t run = MatchLength(data + p, data + p - 1, limit);
    if (run > best_length) best_length = run, best = static_cast<uint32_t>(run << 16 | 1);
  }
  for (int hint : hints) {
    if (best_length == limit) break;
    if (static_cast<size_t>(hint) > p) continue;
    const size_t length = MatchLength(data + p, data + p - hint, limit);
    if (length > best_length) {
      best_length = length;
      best = static_cast<uint32_t>(length << 16 | static_cast<size_t>(hint));
    }
  }
  if (best_length < limit) {
    const uint32_t chained = chains.Longest(p, limit, best_length);
    if (chained != 0) best = chained;
  }
  return best;
}

}  // namespace

void QuickParse(const uint8_t* data, size_t first, size_t size, const std::vector<int>& hints,
                std::vector<Token>& tokens) {
  tokens.clear();
  HashChains chains(data);
  const size_t history_from = first > static_cast<size_t>(kWindow) ? first - kWindow : 0;
  for (size_t p = history_from; p < first && p + kMinMatch <= size; ++p) chains.Insert(p);
  for (size_t p = first; p < size;) {
    const size_t limit = std::min<size_t>(kMaxMatch, size - p);
    const uint32_t match = limit >= kMinMatch ? BestMatch(data, p, limit, hints, chains) : 0;
    if (match == 0) {
      tokens.push_back(Token{0, data[p]});
      if (p + kMinMatch <= size) chains.Insert(p);
      ++p;
      continue;
    }
    const size_t length = match >> 16;
    tokens.push_back(Token{static_cast<uint16_t>(length), static_cast<uint16_t>(match & 0xFFFF)});
    const size_t insert_to = length <= kInsertWithin ? p + length : p + 1;
    for (size_t q = p; q < insert_to && q + kMinMatch <= size; ++q) chains.Insert(q);
    p += length;
  }
}

}  // namespace cavalith::deflate
