// Fuzz target: the deflate encoder. The first eight bytes choose the options (rounds, search
// depth, match length taken as found, block cuts, the piece the input is taken in, two hints,
// and where the input is handed over in two parts); the rest is the input. The stream must
// inflate (zlib) to the input exactly, with no byte after it, so every match lies within the
// window and the data; it may not be longer than the input in stored blocks; and it must be the
// same bytes however the input is handed over.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/deflate_stream.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_deflate: %s\n", what);
  std::abort();
}

// The input back from the stream by zlib; fails unless it is the whole stream.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  z_stream zlib{};
  if (inflateInit(&zlib) != Z_OK) Fail("inflateInit");
  zlib.next_in = const_cast<Bytef*>(stream.data());
  zlib.avail_in = static_cast<uInt>(stream.size());
  zlib.next_out = out.data();
  zlib.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&zlib, Z_FINISH);
  const bool whole = zlib.avail_in == 0;
  out.resize(zlib.total_out);
  inflateEnd(&zlib);
  if (result != Z_STREAM_END) Fail("the stream does not inflate");
  if (!whole) Fail("bytes after the stream");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  cavalith::DeflateOptions options;
  options.Rounds = data[0] % 3;
  options.MaxChain = 1 + data[1] % 64;
  options.NiceLength = 3 + data[2];
  options.SplitBytes = data[3] % 4 == 0 ? 0 : size_t{data[3]} * 8;
  options.ChunkBytes = data[4] % 2 == 0 ? size_t{1} << 20 : 1 + size_t{data[4]} * 97;
  options.Hints = {1 + data[5] % 64, 1 + data[6] * 128};
  const uint8_t* input = data + 8;
  const size_t bytes = size - 8;
  const size_t split = bytes * data[7] / 255;

  std::vector<uint8_t> whole, parts;
  cavalith::ZlibStream(input, bytes, options, whole);
  cavalith::DeflateEncoder encoder(options, true, parts);
  encoder.Write(input, split);
  encoder.Write(input + split, bytes - split);
  encoder.Finish();
  if (parts != whole) Fail("other bytes when the input is handed over in two parts");

  if (Inflate(whole, bytes) != std::vector<uint8_t>(input, input + bytes)) {
    Fail("the stream inflates to other bytes");
  }
  // Stored blocks: 5 bytes for each 65535 bytes and for each piece the input is taken in.
  const size_t pieces = bytes == 0 ? 1 : (bytes + 65534) / 65535;
  const size_t chunks = bytes == 0 ? 1 : (bytes + options.ChunkBytes - 1) / options.ChunkBytes;
  if (whole.size() > 2 + 5 * pieces + 5 * (chunks - 1) + bytes + 4) {
    Fail("longer than the input in stored blocks");
  }
  return 0;
}
