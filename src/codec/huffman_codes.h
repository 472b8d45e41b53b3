// Prefix codes of limited length for the deflate encoder: the code lengths that give the fewest
// bits for a set of counts (package-merge), and the canonical codes of those lengths.
#ifndef CAVALITH_CODEC_HUFFMAN_CODES_H_
#define CAVALITH_CODEC_HUFFMAN_CODES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cavalith::deflate {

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

// The lengths of a prefix code for the n counts (0 for each symbol whose count is 0), none
// longer than limit bits, that give the fewest bits for those counts, into lengths. A code of
// one symbol has length 1. At most 2^limit counts may be above 0; w must hold n symbols and limit.
void LimitLengths(const uint32_t* counts, size_t n, int limit, uint8_t* lengths, PackageWork& w);

// The canonical codes of the lengths (at most 15 bits), bit-reversed for writing from the lowest
// bit.
void CanonicalCodes(const uint8_t* lengths, size_t size, uint16_t* codes);

}  // namespace cavalith::deflate

#endif  // CAVALITH_CODEC_HUFFMAN_CODES_H_
