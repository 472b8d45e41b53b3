// A deflate encoder that looks for the shortest encoding of its whole input: every match the
// search finds is weighed in bits, the cheapest path through the input is taken, and the codes
// of one parse set the bit costs of the next. Used for the compressed pixel rows of the PNG files.
#ifndef CAVALITH_CODEC_DEFLATE_STREAM_H_
#define CAVALITH_CODEC_DEFLATE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cavalith {

struct DeflateOptions {
  // Parses after the first one (whose bit costs come from deflate's fixed codes); each takes
  // its costs from the codes of the one before, and the smallest parse is kept.
  int Rounds = 1;
  // The most earlier places that the search compares with each place (the depth it goes down
  // the tree of earlier places with the same hash of three bytes).
  int MaxChain = 256;
  // A match this long is taken as found: the search stops, and the places it covers are not
  // searched.
  int NiceLength = 258;
  // Distances tried at every place before the others (for pictures: one cell to the left, one
  // row up), 1 to 32768.
  std::vector<int> Hints;
  // When above 0, the input may be cut into deflate blocks at each multiple of SplitBytes; the
  // cuts that make the stream smallest are taken.
  size_t SplitBytes = 0;
};

// Appends to out the deflate blocks of data (the last one marked final), without the zlib
// header or check value. The same input and options give the same bytes on every platform.
void DeflateBlocks(const uint8_t* data, size_t size, const DeflateOptions& options,
                   std::vector<uint8_t>& out);

// Appends to out the zlib stream of data: the two-byte header, the deflate blocks and the
// Adler-32 of data.
void ZlibStream(const uint8_t* data, size_t size, const DeflateOptions& options,
                std::vector<uint8_t>& out);

// The lengths of a prefix code for counts (0 for each symbol whose count is 0), none longer
// than limit bits, that give the fewest bits for those counts. A code of one symbol has length 1.
// The counts must fit a code of that limit (at most 2^limit symbols with a count above 0).
std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& counts, int limit);

}  // namespace cavalith

#endif  // CAVALITH_CODEC_DEFLATE_STREAM_H_
