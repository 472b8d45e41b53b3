// A PNG reader of the tests' own, which uses no code of the writer: the chunks and their CRCs,
// zlib's inflate, the five row filters and the bit depths of indexed pictures.
#ifndef CAVALITH_TESTS_CODEC_PNG_READER_H_
#define CAVALITH_TESTS_CODEC_PNG_READER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace cavalith {

// A PNG as read back: the header fields, the palette and the pixels as 0xRRGGBB from the top
// left, row by row. error says what was wrong when the file could not be read.
struct DecodedPng {
  std::string error;
  uint32_t width = 0, height = 0;
  int depth = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indexes;
  std::vector<uint32_t> pixels;
  std::vector<int> filters;         // the filter byte of each row
  std::vector<std::string> chunks;  // the chunk types in file order
};

// Reads an indexed, non-interlaced PNG.
DecodedPng DecodePng(const std::string& file);

}  // namespace cavalith

#endif  // CAVALITH_TESTS_CODEC_PNG_READER_H_
