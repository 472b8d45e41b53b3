// The PNG writer alone: every file is read back by the tests' own reader, for each bit depth,
// filter and odd width, and what the format cannot hold is refused.
#include "codec/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/png_reader.h"

namespace cavalith {
namespace {

// Keeps every byte written.
class StringSink : public ByteSink {
 public:
  // Every write counts as a success, so a false from the writer in these tests comes from its own
  // checks and not from the sink.
  bool Write(const char* data, size_t size) override {
    Bytes.append(data, size);
    return true;
  }
  std::string Bytes;
};

TEST(PngWriterTest, EveryDepthFilterAndOddWidthReadsBack) {
  struct Case {
    size_t colors;
    int depth;
  };
  // The smallest and the largest palette of each bit depth: 2 colours still fit 1 bit and 3 need 2
  // bits, 16 still fit 4 bits and 17 need 8.
  const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  const int filters[] = {kPngFilterNone,    kPngFilterSub,   kPngFilterUp,
                         kPngFilterAverage, kPngFilterPaeth, kPngFilterEachRow};
  for (const Case& c : cases) {
    std::vector<uint32_t> palette;
    // The multiplier is odd, so up to 256 entries stay distinct even under the mask, which first
    // matters at entry 254, and a mixed-up entry shows in the comparison.
    for (size_t i = 0; i < c.colors; ++i)
      palette.push_back(static_cast<uint32_t>(0x10305 * i + 7) & 0xFFFFFF);
    // Most of these widths leave the last byte of a packed row partly filled: 9 pixels at 1 bit
    // take 2 bytes, of which 7 bits are padding.
    for (int64_t width : {1, 2, 3, 5, 7, 9, 15, 17, 33}) {
      for (int filter : filters) {
        for (bool full_bytes : {false, true}) {
          const std::string what = std::to_string(c.colors) + " colours, width " +
                                   std::to_string(width) + ", filter " + std::to_string(filter) +
                                   (full_bytes ? ", full bytes" : "");
          PngCompression compression;
          compression.Filter = filter;
          compression.FullBytes = full_bytes;
          const int64_t height = 4;
          std::vector<uint8_t> indexes;
          for (int64_t y = 0; y < height; ++y) {
            for (int64_t x = 0; x < width; ++x) {
              // The product x * y keeps a row from being just the row above plus a constant, and
              // the remainder keeps each index within the palette: with 5 colours, x = 2 and y = 1
              // give 19 % 5 = 4.
              indexes.push_back(static_cast<uint8_t>((x * 7 + y * 3 + x * y) % c.colors));
            }
          }
          StringSink sink;
          PngWriter writer(sink);
          ASSERT_TRUE(writer.Begin(width, height, palette, compression)) << what;
          for (int64_t y = 0; y < height; ++y) {
            ASSERT_TRUE(writer.WriteRow(&indexes[static_cast<size_t>(y * width)])) << what;
          }
          ASSERT_TRUE(writer.Finish()) << what;
          const DecodedPng png = DecodePng(sink.Bytes);
          ASSERT_EQ(png.error, "") << what;
          EXPECT_EQ(png.depth, full_bytes ? 8 : c.depth) << what;
          EXPECT_EQ(png.width, width) << what;
          EXPECT_EQ(png.palette, palette) << what;
          EXPECT_EQ(png.indexes, indexes) << what;
          // With kPngFilterEachRow there is no single filter to expect; any other setting must
          // appear as the filter byte of all four rows, the first one included.
          if (filter != kPngFilterEachRow) {
            EXPECT_EQ(png.filters, std::vector<int>(height, filter)) << what;
          }
        }
      }
    }
  }
}

TEST(PngWriterTest, PictureOfManyPiecesGoesOutInSeveralChunks) {
  // More rows than the encoder takes at a time, and more compressed bytes than one IDAT chunk
  // holds: noise in 16 colours, 2000 x 1200 pixels.
  const int64_t width = 2000, height = 1200;
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 16; ++i) palette.push_back(i * 0x0F0F0F);
  std::vector<uint8_t> indexes(static_cast<size_t>(width * height));
  uint32_t state = 1;
  for (uint8_t& index : indexes) {
    state = state * 1103515245u + 12345u;
    // The index comes from bits 16 to 19 because the low bits of such a generator repeat quickly,
    // the lowest four every 16 steps, and would compress away.
    index = static_cast<uint8_t>((state >> 16) % 16);
  }
  StringSink sink;
  PngWriter writer(sink);
  ASSERT_TRUE(writer.Begin(width, height, palette, {}));
  for (int64_t y = 0; y < height; ++y) {
    ASSERT_TRUE(writer.WriteRow(&indexes[static_cast<size_t>(y * width)]));
  }
  ASSERT_TRUE(writer.Finish());
  const DecodedPng png = DecodePng(sink.Bytes);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.indexes, indexes);
  // Noise hardly shrinks below 4 bits a pixel: 1200 rows of 1001 bytes are 1,201,200 bytes, about
  // 4.6 chunks, so a bound of 4 leaves some slack.
  const size_t idat = static_cast<size_t>(std::count(png.chunks.begin(), png.chunks.end(), "IDAT"));
  EXPECT_GE(idat, 4u);  // 1.2 MB of noise at 4 bits a pixel, in chunks of 256 KiB
  EXPECT_EQ(png.chunks.back(), "IEND");
}

TEST(PngWriterTest, RefusesWhatTheFormatCannotHold) {
  const std::vector<uint32_t> one = {0};
  // Each case breaks one limit and keeps the others: a side runs from 1 to 2^31 - 1, a palette
  // from 1 to 256 entries.
  const struct {
    int64_t width, height;
    size_t colors;
  } cases[] = {{0, 1, 1}, {1, 0, 1}, {-1, 1, 1}, {int64_t{1} << 31, 1, 1}, {1, 1, 0}, {1, 1, 257}};
  for (const auto& c : cases) {
    StringSink sink;
    PngWriter writer(sink);
    EXPECT_FALSE(writer.Begin(c.width, c.height, std::vector<uint32_t>(c.colors, 0), {}))
        << c.width << " x " << c.height << ", " << c.colors << " colours";
    // After a refused Begin the writer has to go on refusing, here without reading the row, as the
    // pointer is null.
    EXPECT_FALSE(writer.WriteRow(nullptr));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(sink.Bytes, "");
  }
}

}  // namespace
}  // namespace cavalith
