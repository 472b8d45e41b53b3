// The tests' own PNG reader.
#include "codec/png_reader.h"

#include <zlib.h>

#include <cstdlib>

namespace cavalith {

namespace {

// Reads a big-endian number; the caller makes sure that four bytes follow at. The cast keeps a
// char of 0x80 or more from being sign-extended over the higher bytes.
uint32_t Be32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The neighbour closest to a + b - c, with ties going to a, then b: for a = 10, b = 20, c = 15 the
// distances are 5, 5 and 0, so c is taken.
int PaethOf(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

}  // namespace

// The chunks are walked first and the IDAT data joined, since one zlib stream runs through them
// all; only then are the rows inflated and unfiltered. When error is set, the other fields hold
// just what was read until then.
DecodedPng DecodePng(const std::string& file) {
  DecodedPng png;
  if (file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
    png.error = "no signature";
    return png;
  }
  std::string idat;
  size_t at = 8;
  bool ended = false;
  while (at + 12 <= file.size() && !ended) {
    const uint32_t length = Be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    // A chunk cut short leaves ended false, which is reported below as a missing IEND.
    if (at + 12 + length > file.size()) break;
    const std::string data = file.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field, hence the start 4 bytes in
    // and the 4 bytes more.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
    if (Be32(file, at + 8 + length) != crc) png.error = "bad CRC in " + type;
    png.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      png.width = Be32(data, 0);
      png.height = Be32(data, 4);
      png.depth = static_cast<uint8_t>(data[8]);
      if (data[9] != 3 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        png.error = "not an indexed picture of method 0, not interlaced";
      }
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < data.size(); i += 3) {
        png.palette.push_back(uint32_t{static_cast<uint8_t>(data[i])} << 16 |
                              uint32_t{static_cast<uint8_t>(data[i + 1])} << 8 |
                              static_cast<uint8_t>(data[i + 2]));
      }
    } else if (type == "IDAT") {
      idat += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!png.error.empty()) return png;
  if (!ended || at != file.size()) return png.error = "no IEND at the end", png;
  // An entry 1 exists whenever entry 0 is IHDR, because ended holds here and so IEND was also
  // pushed.
  if (png.chunks.empty() || png.chunks[0] != "IHDR" || png.chunks[1] != "PLTE") {
    return png.error = "IHDR and PLTE do not come first", png;
  }
  if (png.palette.empty() || png.palette.size() > (size_t{1} << png.depth)) {
    return png.error = "palette of " + std::to_string(png.palette.size()) + " colours", png;
  }
  // Rows are padded to whole bytes: 3 pixels at 4 bits are 12 bits, so 2 bytes.
  const size_t row_bytes = (size_t{png.width} * static_cast<size_t>(png.depth) + 7) / 8;
  // One byte more than the rows need, so that a stream with too much data fills it and fails the
  // size check below.
  std::vector<uint8_t> raw(size_t{png.height} * (row_bytes + 1) + 1);
  z_stream zlib{};
  inflateInit(&zlib);
  zlib.next_in = reinterpret_cast<Bytef*>(idat.data());
  zlib.avail_in = static_cast<uInt>(idat.size());
  zlib.next_out = raw.data();
  zlib.avail_out = static_cast<uInt>(raw.size());
  const int result = inflate(&zlib, Z_FINISH);
  const size_t produced = raw.size() - zlib.avail_out;
  const bool all_input = zlib.avail_in == 0;
  inflateEnd(&zlib);
  if (result != Z_STREAM_END || !all_input || produced != raw.size() - 1) {
    return png.error = "compressed rows of the wrong size", png;
  }
  // The row above the first counts as zeros.
  std::vector<uint8_t> above(row_bytes, 0), row(row_bytes);
  for (uint32_t y = 0; y < png.height; ++y) {
    const uint8_t* in = &raw[y * (row_bytes + 1)];
    const int filter = in[0];
    png.filters.push_back(filter);
    for (size_t i = 0; i < row_bytes; ++i) {
      // The left neighbour is one whole byte back even when a byte holds several pixels, as PNG
      // filters work on bytes. It is taken from row, already unfiltered.
      const int a = i > 0 ? row[i - 1] : 0, b = above[i], c = i > 0 ? above[i - 1] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) predicted = PaethOf(a, b, c);
      if (filter > 4) return png.error = "filter " + std::to_string(filter), png;
      // The sum wraps modulo 256: 200 + 100 gives 44.
      row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
    for (uint32_t x = 0; x < png.width; ++x) {
      const size_t bit = size_t{x} * static_cast<size_t>(png.depth);
      // The leftmost pixel sits in the highest bits: at depth 2, pixel 1 starts at bit 2 and is
      // shifted down by 8 - 2 - 2 = 4.
      const int shift = 8 - png.depth - static_cast<int>(bit % 8);
      const uint8_t index = static_cast<uint8_t>((row[bit / 8] >> shift) & ((1 << png.depth) - 1));
      if (index >= png.palette.size()) return png.error = "index beyond the palette", png;
      png.indexes.push_back(index);
      png.pixels.push_back(png.palette[index]);
    }
    above = row;
  }
  return png;
}

}  // namespace cavalith
