// PNG files of indexed pictures: the signature, the chunks and the compressed pixel rows.
#ifndef CAVALITH_CODEC_PNG_FILE_H_
#define CAVALITH_CODEC_PNG_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/byte_sink.h"
#include "codec/deflate_stream.h"

namespace cavalith {

// The row filters of the format, and one more: kPngFilterEachRow picks, row by row, the filter
// whose filtered bytes have the smallest sum of absolute values.
inline constexpr int kPngFilterNone = 0;
inline constexpr int kPngFilterSub = 1;
inline constexpr int kPngFilterUp = 2;
inline constexpr int kPngFilterAverage = 3;
inline constexpr int kPngFilterPaeth = 4;
inline constexpr int kPngFilterEachRow = 5;

// How the pixel rows are filtered and compressed. The defaults are the choice that the
// benchmarks measure against the others (bench/png_bench.cpp, bench/settings_bench.cpp): for
// pictures built of 16 x 16 cells in a few colours, unfiltered rows at the lowest bit depth let
// deflate find the repeated cells best, and the codec's own encoder (codec/deflate_stream.h),
// which weighs each match in bits and takes the cheapest path, then parses each block again
// under its own costs, and weighs every length inside a long match too (so that a row of cells
// may leave a long repeat early for a nearer one), gives within about 1.2% of zopflipng's bytes,
// and no picture 5% above it, at a fraction of its time.
// The encoder's settings: the parses after the first, the candidates tried at each place, the
// match length taken as found, the rows after which a new block may begin (0: one block), and
// the rounds in which each block is parsed again. A shorter match taken as found (64 or 128)
// makes the pictures 2 to 5% larger in two thirds of the time; a shallower search (64) or no
// block round about 1% larger, and one of 256 some pictures of many like cells up to 1%; more
// rounds or finer cuts buy a few tenths of a percent at 10 to 35% more time.
struct PngCompression {
  int Filter = kPngFilterNone;
  bool FullBytes = false;  // one byte per pixel (bit depth 8) whatever the colours
  int ParseRounds = 1, ParseChain = 1024, ParseNice = 258, SplitRows = 16, BlockRounds = 1;
  bool SkipInsideNice = false;  // see DeflateOptions: pictures of repeating rows need it off
};

// The bit depth of an indexed picture of count colours: 1, 2, 4 or 8 bits per pixel.
int PngBitDepth(int count);

// The deflate settings for the filtered rows of a picture, each row stride bytes (the filter
// byte and the packed pixels) at depth bits per pixel: the encoder's settings of compression,
// and as hints the distances that pictures of 16 x 16 cells repeat at (one cell to the left,
// one row up, one row of cells up).
DeflateOptions PngDeflateOptions(const PngCompression& compression, size_t stride, int depth);

// Writes one indexed PNG into a sink, taking the picture row by row and holding only the piece
// of rows that the deflate encoder works on:
//   PngWriter png(sink);  png.Begin(width, height, palette, {});
//   png.WriteRow(indexes) for each row from the top;  png.Finish();
// Every call returns false once the sink has refused bytes; the calls after a failure do
// nothing.
class PngWriter {
 public:
  explicit PngWriter(ByteSink& sink);
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Writes the signature, IHDR and PLTE. Width and height at least 1 and below 2^31; palette:
  // 1 to 256 colours 0xRRGGBB, each pixel index below its size.
  bool Begin(int64_t width, int64_t height, const std::vector<uint32_t>& palette,
             const PngCompression& compression);
  // Takes the next row of width palette indexes.
  bool WriteRow(const uint8_t* indexes);
  // Ends the compressed rows and writes the last IDAT and IEND. All height rows must have come.
  bool Finish();

 private:
  bool PutHeader(int64_t width, int64_t height, const std::vector<uint32_t>& palette);
  int FilterPackedRow();
  bool PutIdat(bool all);
  bool PutChunk(const char type[4], const uint8_t* data, size_t size);
  bool Flush();

  ByteSink& sink_;
  bool ok_ = true;
  int depth_ = 8;
  int filter_ = kPngFilterNone;
  int64_t rows_ = 0;  // rows taken so far
  size_t width_ = 0;
  size_t row_bytes_ = 0;              // packed bytes of a row, without the filter byte
  std::vector<uint8_t> previous_;     // the packed row above, for the filters
  std::vector<uint8_t> packed_;       // the packed row now
  std::vector<uint8_t> filtered_[5];  // the filter byte and the row, by each filter
  std::vector<uint8_t> compressed_;   // the encoder's output not yet in an IDAT chunk
  std::unique_ptr<DeflateEncoder> deflate_;
  std::vector<char> out_;  // chunks waiting for the next write to the sink
};

}  // namespace cavalith

#endif  // CAVALITH_CODEC_PNG_FILE_H_
