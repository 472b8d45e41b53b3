// Package-merge and canonical codes.
#include "codec/huffman_codes.h"

#include <algorithm>

#include "codec/deflate_format.h"

namespace cavalith::deflate {

namespace {

// Puts the symbols whose count is above 0 into w.Symbols by growing count, equal counts by
// symbol; their number.
size_t SortByCount(const uint32_t* counts, size_t n, PackageWork& w) {
  size_t used = 0;
  for (size_t s = 0; s < n; ++s) {
    if (counts[s] > 0) w.Symbols[used++] = static_cast<int>(s);
  }
  std::sort(
      w.Symbols.begin(), w.Symbols.begin() + static_cast<std::ptrdiff_t>(used),
      [counts](int a, int b) { return counts[a] != counts[b] ? counts[a] < counts[b] : a < b; });
  return used;
}

// Package-merge's lists: list 0 holds the used symbols by growing count; each next list merges
// them with the pairs of the list before, up to 2 * used - 2 items.
void MergeLists(const uint32_t* counts, size_t used, int limit, PackageWork& w) {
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
}

// The first 2 * used - 2 items of the last list, followed back down, give each symbol one bit
// for each list where it is among the items taken.
void TakeLengths(size_t used, int limit, const PackageWork& w, uint8_t* lengths) {
  const size_t stride = 2 * w.Symbols.size();
  size_t take = 2 * used - 2;
  for (size_t level = static_cast<size_t>(limit); level-- > 0;) {
    const uint8_t* list_leaf = w.Leaf.data() + level * stride;
    const size_t size = std::min(take, w.Size[level]);
    size_t leaves = 0;
    for (size_t i = 0; i < size; ++i) leaves += list_leaf[i];
    for (size_t i = 0; i < leaves; ++i) ++lengths[w.Symbols[i]];
    take = 2 * (size - leaves);
  }
}

}  // namespace

void LimitLengths(const uint32_t* counts, size_t n, int limit, uint8_t* lengths, PackageWork& w) {
  std::fill(lengths, lengths + n, 0);
  const size_t used = SortByCount(counts, n, w);
  if (used == 0) return;
  if (used == 1) {
    lengths[w.Symbols[0]] = 1;
    return;
  }
  MergeLists(counts, used, limit, w);
  TakeLengths(used, limit, w, lengths);
}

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

}  // namespace cavalith::deflate
