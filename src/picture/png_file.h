// PNG files of indexed pictures: the signature, the chunks and the compressed pixel rows.
#ifndef CAVALITH_PICTURE_PNG_FILE_H_
#define CAVALITH_PICTURE_PNG_FILE_H_

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "picture/deflate_stream.h"

namespace cavalith {

class PictureSink;

// The row filters of the format, and one more: kPngFilterEachRow picks, row by row, the filter
// whose filtered bytes have the smallest sum of absolute values.
inline constexpr int kPngFilterNone = 0;
inline constexpr int kPngFilterSub = 1;
inline constexpr int kPngFilterUp = 2;
inline constexpr int kPngFilterAverage = 3;
inline constexpr int kPngFilterPaeth = 4;
inline constexpr int kPngFilterEachRow = 5;

// How the pixel rows are filtered and compressed. The defaults are the choice that the PNG
// benchmark (bench/png_bench.cpp) measures against the others: for pictures built of 16 x 16
// cells in a few colours, unfiltered rows at the lowest bit depth let deflate find the repeated
// cells best, and the program's own encoder, which weighs each match in bits, gives about 0.86
// times the bytes of zlib's best search. For zlib (OwnDeflate false) the tuned choice is: any
// match length up to deflate's longest, up to 4096 candidates (a quarter of them once a match
// of 8 bytes is found), and a new deflate block every 64 rows.
struct PngCompression {
  int Filter = kPngFilterNone;
  int Level = 9;                      // zlib level 0..9
  int Strategy = Z_DEFAULT_STRATEGY;  // zlib strategy
  int MemLevel = 8;                   // zlib memory level 1..9
  bool FullBytes = false;             // one byte per pixel (bit depth 8) whatever the colours
  // When MaxChain is above 0, deflate's match search is tuned to these (deflateTune) in place
  // of the level's own values.
  int GoodLength = 8, MaxLazy = 258, NiceLength = 258, MaxChain = 4096;
  // When above 0, the compressed rows end a deflate block after every FlushRows rows.
  int FlushRows = 64;
  // When true, the rows are gathered and compressed at the end by the program's own deflate
  // encoder (picture/deflate_stream.h), which weighs every match it finds in bits and takes the
  // cheapest path, in place of zlib's deflate; then the zlib fields above do not count, and
  // these do: the parses after the first, the candidates tried at each place, the match length
  // taken as found, and the rows after which a new block may begin (0: one block).
  bool OwnDeflate = true;
  int ParseRounds = 1, ParseChain = 256, ParseNice = 64, SplitRows = 16;
};

// The bit depth of an indexed picture of count colours: 1, 2, 4 or 8 bits per pixel.
int PngBitDepth(int count);

// Writes one indexed PNG into a sink row by row, without holding the picture:
//   PngWriter png(sink);  png.Begin(width, height, palette, {});
//   png.WriteRow(indexes) for each row from the top;  png.Finish();
// Every call returns false once the sink has refused bytes or zlib has failed; the calls after
// a failure do nothing.
class PngWriter {
 public:
  explicit PngWriter(PictureSink& sink);
  ~PngWriter();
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
  bool Compress(int flush);
  bool PutChunk(const char type[4], const uint8_t* data, size_t size);
  bool Flush();

  PictureSink& sink_;
  z_stream zlib_{};
  bool zlib_open_ = false;
  bool ok_ = true;
  int depth_ = 8;
  int filter_ = kPngFilterNone;
  int flush_rows_ = 0;
  int64_t rows_ = 0;  // rows taken so far
  size_t width_ = 0;
  size_t row_bytes_ = 0;              // packed bytes of a row, without the filter byte
  std::vector<uint8_t> previous_;     // the packed row above, for the filters
  std::vector<uint8_t> packed_;       // the packed row now
  std::vector<uint8_t> filtered_[5];  // the filter byte and the row, by each filter
  std::vector<uint8_t> compressed_;   // deflate's output for the next IDAT
  bool own_deflate_ = false;
  DeflateOptions deflate_;         // the own encoder's options
  std::vector<uint8_t> gathered_;  // the filtered rows so far, for the own encoder
  std::vector<char> out_;          // chunks waiting for the next write to the sink
};

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_PNG_FILE_H_
