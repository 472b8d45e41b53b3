// A deflate encoder that looks for the shortest encoding of its input: every match the search
// finds is weighed in bits, the cheapest path through the input is taken, and the codes of one
// parse set the bit costs of the next. Used for the compressed pixel rows of the PNG files.
//
// The input is taken in pieces of ChunkBytes, each searched with the 32 KiB before it, so that
// the encoder's memory does not grow with the input. A piece where the full search does not pay
// (one that a quick greedy parse makes very small, or that it cannot make smaller at all) takes
// the quick parse.
#ifndef CAVALITH_CODEC_DEFLATE_STREAM_H_
#define CAVALITH_CODEC_DEFLATE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // At a place inside a match of NiceLength bytes, only the matches that reach past its end are
  // weighed: the parse then passes over long repeats quickly. Off, a path may also leave the
  // long match early for another one that starts inside it, which makes pictures of repeating
  // rows up to 6% smaller (a map cave), others 0.4 to 0.5%, at 1.4 to 2.7 times the time.
  bool SkipInsideNice = true;
  // Distances tried at every place before the others (for pictures: one cell to the left, one
  // row up), 1 to 32768.
  std::vector<int> Hints;
  // When above 0, the input may be cut into deflate blocks at each multiple of SplitBytes; the
  // cuts that make the stream smallest are taken.
  size_t SplitBytes = 0;
  // Rounds after the blocks are chosen: each block's cheapest path under the costs of its own
  // symbols, the blocks chosen again; kept while the piece gets smaller.
  int BlockRounds = 1;
  // The input is compressed in pieces of this many bytes (a multiple of SplitBytes when that
  // is smaller), from one to 2^20. Each piece searches the 32 KiB before it again, so small pieces
  // cost time.
  size_t ChunkBytes = size_t{1} << 19;
};

// Compresses its input as it comes, appending the compressed bytes to out: a zlib stream (the
// two-byte header, the deflate blocks and the Adler-32 of the input) or the deflate blocks
// alone. The same input and options give the same bytes on every platform, however the input
// is handed over.
//   DeflateEncoder encoder(options, true, out);  encoder.Write(data, size) ...;  encoder.Finish();
class DeflateEncoder {
 public:
  DeflateEncoder(const DeflateOptions& options, bool zlib, std::vector<uint8_t>& out);
  ~DeflateEncoder();
  DeflateEncoder(const DeflateEncoder&) = delete;
  DeflateEncoder& operator=(const DeflateEncoder&) = delete;

  // Takes the next bytes of the input; each piece that fills is compressed onto out.
  void Write(const uint8_t* data, size_t size);
  // Compresses the rest, marks the last block final and ends the stream.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Appends to out the deflate blocks of data (the last one marked final), without the zlib
// header or check value.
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
