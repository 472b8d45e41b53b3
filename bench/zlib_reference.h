// zlib's deflate, the reference that the codec's encoder is measured against in the benchmarks.
#ifndef CAVALITH_BENCH_ZLIB_REFERENCE_H_
#define CAVALITH_BENCH_ZLIB_REFERENCE_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_zlib {

// zlib's choices: the level, strategy and memory level; when MaxChain is above 0, the match
// search tuned to these (deflateTune) in place of the level's own values; when BlockBytes is
// above 0, a deflate block ends after every BlockBytes bytes of input.
struct ZlibSettings {
  int Level = 9;
  int Strategy = Z_DEFAULT_STRATEGY;
  int MemLevel = 8;
  int GoodLength = 8, MaxLazy = 258, NiceLength = 258, MaxChain = 4096;
  size_t BlockBytes = 0;
};

// zlib's own level 9, untuned, in one block sequence.
inline ZlibSettings Level9() {
  ZlibSettings settings;
  settings.MaxChain = 0;
  return settings;
}

// The zlib stream of data (header, blocks, Adler-32) under settings; exits on a zlib failure.
std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, const ZlibSettings& settings);

// The filtered rows of an indexed PNG, as its IDAT chunks inflate, and the size of the IDAT
// chunks (with their length, type and CRC); the row stride and bit depth from its header.
struct PngRows {
  std::vector<uint8_t> Rows;
  size_t IdatBytes = 0;
  size_t Stride = 0;
  int Depth = 0;
};
PngRows RowsOfPng(const std::string& png);

// The bytes that IDAT chunks of at most 2^18 bytes take for a zlib stream of size bytes.
size_t IdatBytesFor(size_t size);

}  // namespace bench_zlib

#endif  // CAVALITH_BENCH_ZLIB_REFERENCE_H_
