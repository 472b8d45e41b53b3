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
// A match shorter than this is weighed against the match at the next place.
constexpr size_t kLazyBelow = 32;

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
// distance (0: none); of equal lengths the nearest, whose distance costs least.
uint32_t BestMatch(const uint8_t* data, size_t p, size_t limit, const std::vector<int>& hints,
                   const HashChains& chains) {
  uint32_t best = 0;
  auto take = [&](uint32_t match) {
    if ((match >> 16) > (best >> 16) || ((match >> 16) == (best >> 16) && match < best)) {
      best = match;
    }
  };
  const size_t run = p > 0 ? MatchLength(data + p, data + p - 1, limit) : 0;
  if (run >= kMinMatch) take(static_cast<uint32_t>(run << 16 | 1));
  if (run == limit) return best;
  for (int hint : hints) {
    if (static_cast<size_t>(hint) > p) break;
    const size_t length = MatchLength(data + p, data + p - hint, limit);
    if (length >= kMinMatch) take(static_cast<uint32_t>(length << 16 | static_cast<size_t>(hint)));
  }
  take(chains.Longest(p, limit, kMinMatch - 1));
  return best;
}

}  // namespace

void QuickParse(const uint8_t* data, size_t first, size_t size, const std::vector<int>& hints,
                std::vector<Token>& tokens) {
  tokens.clear();
  HashChains chains(data);
  const size_t history_from = first > static_cast<size_t>(kWindow) ? first - kWindow : 0;
  for (size_t p = history_from; p < first && p + kMinMatch <= size; ++p) chains.Insert(p);
  auto best_at = [&](size_t p) {
    const size_t limit = std::min<size_t>(kMaxMatch, size - p);
    return limit >= kMinMatch ? BestMatch(data, p, limit, hints, chains) : 0;
  };
  uint32_t match = first < size ? best_at(first) : 0;
  for (size_t p = first; p < size;) {
    if (p + kMinMatch <= size) chains.Insert(p);
    // A short match gives way to a longer one at the next place (the byte here a literal).
    const uint32_t next =
        match != 0 && (match >> 16) < kLazyBelow && p + 1 < size ? best_at(p + 1) : 0;
    if (match == 0 || (next >> 16) > (match >> 16)) {
      tokens.push_back(Token{0, data[p]});
      ++p;
      match = match == 0 ? (p < size ? best_at(p) : 0) : next;
      continue;
    }
    const size_t length = match >> 16;
    tokens.push_back(Token{static_cast<uint16_t>(length), static_cast<uint16_t>(match & 0xFFFF)});
    for (size_t q = p + 1; q < p + length && q + kMinMatch <= size; ++q) chains.Insert(q);
    p += length;
    match = p < size ? best_at(p) : 0;
  }
}

}  // namespace cavalith::deflate
