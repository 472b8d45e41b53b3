// zlib's deflate as the benchmarks' reference.
#include "zlib_reference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench_zlib {

namespace {

constexpr size_t kIdatSize = size_t{1} << 18;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "zlib reference: %s\n", what);
  std::exit(1);
}

// The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise
// sign-extend and overwrite the higher bits.
uint32_t Be32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Runs deflate over what the stream holds until it wants more input, or to the end.
void Run(z_stream& zlib, int flush, std::vector<uint8_t>& out) {
  for (;;) {
    // Room left over from one call serves the next. The resize may move the buffer, so next_out is
    // set again from data().
    if (zlib.avail_out == 0) {
      const size_t done = out.size();
      out.resize(done + 65536);
      zlib.next_out = out.data() + done;
      zlib.avail_out = 65536;
    }
    const int result = deflate(&zlib, flush);
    if (result == Z_STREAM_ERROR) Fail("deflate failed");
    // Finishing ends only at Z_STREAM_END. Otherwise free output space is needed as well as
    // used-up input, because a full buffer may mean deflate still holds output.
    if (flush == Z_FINISH ? result == Z_STREAM_END : zlib.avail_in == 0 && zlib.avail_out > 0) {
      return;
    }
  }
}

}  // namespace

std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, const ZlibSettings& settings) {
  z_stream zlib{};
  if (deflateInit2(&zlib, settings.Level, Z_DEFLATED, 15, settings.MemLevel, settings.Strategy) !=
      Z_OK) {
    Fail("deflateInit2 failed");
  }
  if (settings.MaxChain > 0 && deflateTune(&zlib, settings.GoodLength, settings.MaxLazy,
                                           settings.NiceLength, settings.MaxChain) != Z_OK) {
    Fail("deflateTune failed");
  }
  std::vector<uint8_t> out;
  // Pieces of 2^30 bytes keep each size within avail_in's 32 bits.
  const size_t piece = settings.BlockBytes > 0 ? settings.BlockBytes : size_t{1} << 30;
  size_t done = 0;
  while (done < size) {
    const size_t take = std::min(piece, size - done);
    zlib.next_in = const_cast<Bytef*>(data + done);
    zlib.avail_in = static_cast<uInt>(take);
    done += take;
    // A block ends after each piece but the last, which the end of the stream ends.
    Run(zlib, settings.BlockBytes > 0 && done < size ? Z_BLOCK : Z_NO_FLUSH, out);
  }
  Run(zlib, Z_FINISH, out);
  // The buffer grew in steps of 65536 bytes, so its unused tail is cut off.
  out.resize(zlib.total_out);
  deflateEnd(&zlib);
  return out;
}

PngRows RowsOfPng(const std::string& png) {
  PngRows rows;
  std::string idat;
  uint32_t width = 0, height = 0;
  // Starts after the 8-byte signature; each chunk takes 12 bytes besides its data: length, type
  // and CRC.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Be32(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      width = Be32(png, at + 8);
      height = Be32(png, at + 12);
      rows.Depth = static_cast<uint8_t>(png[at + 16]);
    } else if (type == "IDAT") {
      idat.append(png, at + 8, length);
      rows.IdatBytes += 12 + length;
    }
    at += 12 + length;
  }
  // One sample per pixel, rounded up to whole bytes, plus the filter byte: width 10 at depth 4
  // gives 47 / 8 + 1 = 6.
  rows.Stride = (size_t{width} * static_cast<size_t>(rows.Depth) + 7) / 8 + 1;
  uLongf size = static_cast<uLongf>(rows.Stride * height);
  rows.Rows.resize(size);
  // uncompress sets size to the bytes written, so rows that come out short fail too.
  if (uncompress(rows.Rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      size != rows.Rows.size()) {
    Fail("a PNG's rows do not inflate");
  }
  return rows;
}

size_t IdatBytesFor(size_t size) {
  // An empty stream still counts one chunk; 300000 bytes need two, giving 300024.
  return size + 12 * std::max<size_t>(1, (size + kIdatSize - 1) / kIdatSize);
}

}  // namespace bench_zlib
