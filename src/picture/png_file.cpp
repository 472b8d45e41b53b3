// PNG files of indexed pictures.
#include "picture/png_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "picture/picture_sink.h"

namespace cavalith {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColorTypeIndexed = 3;

// Deflate's output is cut into IDAT chunks of this size; a cave's picture needs one.
constexpr size_t kIdatSize = size_t{1} << 18;
// Chunks are gathered up to this size before each write to the sink.
constexpr size_t kWriteSize = size_t{1} << 20;

void PutU32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);  // the format's numbers are big-endian
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Packs width indexes of depth bits each into bytes, the leftmost pixel in the highest bits;
// the last byte is filled with zero bits.
void PackRow(const uint8_t* indexes, size_t width, int depth, uint8_t* out) {
  if (depth == 8) {
    std::memcpy(out, indexes, width);
    return;
  }
  const int per_byte = 8 / depth;
  size_t x = 0;
  for (; x + per_byte <= width; x += per_byte) {
    unsigned byte = 0;
    for (int k = 0; k < per_byte; ++k) byte = byte << depth | indexes[x + k];
    *out++ = static_cast<uint8_t>(byte);
  }
  if (x < width) {
    unsigned byte = 0;
    int k = 0;
    for (; x < width; ++x, ++k) byte = byte << depth | indexes[x];
    *out = static_cast<uint8_t>(byte << (depth * (per_byte - k)));
  }
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Writes the filter byte and the row filtered by filter (0..4) to out. The left neighbour of a
// byte is the byte before it: below 8 bits per pixel a pixel never fills a byte.
void FilterRow(int filter, const uint8_t* row, const uint8_t* above, size_t size, uint8_t* out) {
  out[0] = static_cast<uint8_t>(filter);
  uint8_t* const o = out + 1;
  if (filter == kPngFilterNone) {
    std::memcpy(o, row, size);
    return;
  }
  for (size_t i = 0; i < size; ++i) {
    const int a = i > 0 ? row[i - 1] : 0;
    const int b = above[i];
    const int c = i > 0 ? above[i - 1] : 0;
    int predicted = 0;
    switch (filter) {
      case kPngFilterSub: predicted = a; break;
      case kPngFilterUp: predicted = b; break;
      case kPngFilterAverage: predicted = (a + b) / 2; break;
      case kPngFilterPaeth: predicted = Paeth(a, b, c); break;
      default: break;
    }
    o[i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

// The usual measure for choosing a row's filter: the filtered bytes as signed values, summed.
uint64_t FilteredCost(const std::vector<uint8_t>& filtered) {
  uint64_t sum = 0;
  for (size_t i = 1; i < filtered.size(); ++i) sum += std::abs(static_cast<int8_t>(filtered[i]));
  return sum;
}

}  // namespace

int PngBitDepth(int count) {
  if (count <= 2) return 1;
  if (count <= 4) return 2;
  if (count <= 16) return 4;
  return 8;
}

PngWriter::PngWriter(PictureSink& sink) : sink_(sink) {}

PngWriter::~PngWriter() {
  if (zlib_open_) deflateEnd(&zlib_);
}

bool PngWriter::Begin(int64_t width, int64_t height, const std::vector<uint32_t>& palette,
                      const PngCompression& compression) {
  if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || palette.empty() ||
      palette.size() > 256) {
    ok_ = false;
    return false;
  }
  width_ = static_cast<size_t>(width);
  depth_ = compression.FullBytes ? 8 : PngBitDepth(static_cast<int>(palette.size()));
  filter_ = compression.Filter;
  flush_rows_ = compression.FlushRows;
  rows_ = 0;
  row_bytes_ = (width_ * static_cast<size_t>(depth_) + 7) / 8;
  previous_.assign(row_bytes_, 0);
  packed_.assign(row_bytes_, 0);
  for (std::vector<uint8_t>& filtered : filtered_) filtered.assign(row_bytes_ + 1, 0);
  compressed_.resize(kIdatSize);
  own_deflate_ = compression.OwnDeflate;
  if (own_deflate_) {
    const size_t stride = row_bytes_ + 1;
    const size_t rows = static_cast<size_t>(height);
    if (rows > gathered_.max_size() / stride) throw std::bad_alloc();
    gathered_.clear();
    gathered_.reserve(rows * stride);
    deflate_ = DeflateOptions();
    deflate_.Rounds = compression.ParseRounds;
    deflate_.MaxChain = compression.ParseChain;
    deflate_.NiceLength = compression.ParseNice;
    deflate_.SplitBytes =
        compression.SplitRows > 0 ? stride * static_cast<size_t>(compression.SplitRows) : 0;
    // The matches that pictures of 16 x 16 cells are made of: one cell to the left, one row up
    // and one row of cells up.
    const size_t cell = size_t{16} * static_cast<size_t>(depth_) / 8;
    for (size_t hint : {cell, stride, 16 * stride}) {
      if (hint <= 32768) deflate_.Hints.push_back(static_cast<int>(hint));
    }
  } else {
    const int opened = deflateInit2(&zlib_, compression.Level, Z_DEFLATED, 15, compression.MemLevel,
                                    compression.Strategy);
    // No memory for the compressor is out of memory like any other, not a picture that failed.
    if (opened == Z_MEM_ERROR) throw std::bad_alloc();
    if (opened != Z_OK) {
      ok_ = false;
      return false;
    }
    zlib_open_ = true;
    if (compression.MaxChain > 0 &&
        deflateTune(&zlib_, compression.GoodLength, compression.MaxLazy, compression.NiceLength,
                    compression.MaxChain) != Z_OK) {
      ok_ = false;
      return false;
    }
    zlib_.next_out = compressed_.data();
    zlib_.avail_out = static_cast<uInt>(compressed_.size());
  }

  out_.assign(reinterpret_cast<const char*>(kSignature),
              reinterpret_cast<const char*>(kSignature) + sizeof kSignature);
  uint8_t header[13] = {};
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header + 4, static_cast<uint32_t>(height));
  header[8] = static_cast<uint8_t>(depth_);
  header[9] = kColorTypeIndexed;  // compression, filter method and interlace stay 0
  PutChunk("IHDR", header, sizeof header);
  std::vector<uint8_t> colors;
  for (uint32_t color : palette) {
    colors.push_back(static_cast<uint8_t>(color >> 16));
    colors.push_back(static_cast<uint8_t>(color >> 8));
    colors.push_back(static_cast<uint8_t>(color));
  }
  return PutChunk("PLTE", colors.data(), colors.size());
}

bool PngWriter::WriteRow(const uint8_t* indexes) {
  if (!ok_) return false;
  PackRow(indexes, width_, depth_, packed_.data());
  int chosen = filter_;
  if (filter_ == kPngFilterEachRow) {
    uint64_t best = 0;
    for (int filter = kPngFilterNone; filter <= kPngFilterPaeth; ++filter) {
      FilterRow(filter, packed_.data(), previous_.data(), row_bytes_, filtered_[filter].data());
      const uint64_t cost = FilteredCost(filtered_[filter]);
      if (filter == kPngFilterNone || cost < best) {
        best = cost;
        chosen = filter;
      }
    }
  } else {
    FilterRow(chosen, packed_.data(), previous_.data(), row_bytes_, filtered_[chosen].data());
  }
  std::swap(previous_, packed_);
  ++rows_;
  if (own_deflate_) {
    gathered_.insert(gathered_.end(), filtered_[chosen].begin(), filtered_[chosen].end());
    return true;
  }
  zlib_.next_in = filtered_[chosen].data();
  zlib_.avail_in = static_cast<uInt>(filtered_[chosen].size());
  return Compress(flush_rows_ > 0 && rows_ % flush_rows_ == 0 ? Z_BLOCK : Z_NO_FLUSH);
}

bool PngWriter::Finish() {
  if (!ok_) return false;
  if (own_deflate_) {
    std::vector<uint8_t> stream;
    ZlibStream(gathered_.data(), gathered_.size(), deflate_, stream);
    std::vector<uint8_t>().swap(gathered_);
    for (size_t at = 0; at < stream.size(); at += kIdatSize) {
      if (!PutChunk("IDAT", stream.data() + at, std::min(kIdatSize, stream.size() - at))) {
        return false;
      }
    }
  } else {
    zlib_.next_in = nullptr;
    zlib_.avail_in = 0;
    if (!Compress(Z_FINISH)) return false;
  }
  PutChunk("IEND", nullptr, 0);
  return Flush();
}

// Runs deflate over the input it holds; each full output buffer becomes an IDAT chunk, and so
// does the rest once the stream is finished.
bool PngWriter::Compress(int flush) {
  for (;;) {
    const int result = deflate(&zlib_, flush);
    if (result == Z_STREAM_ERROR) return ok_ = false;
    const bool full = zlib_.avail_out == 0;
    const bool done = flush == Z_FINISH && result == Z_STREAM_END;
    if (full || done) {
      const size_t size = compressed_.size() - zlib_.avail_out;
      if (!PutChunk("IDAT", compressed_.data(), size)) return false;
      zlib_.next_out = compressed_.data();
      zlib_.avail_out = static_cast<uInt>(compressed_.size());
    }
    if (done) return true;
    if (flush != Z_FINISH && zlib_.avail_in == 0 && !full) return true;
  }
}

// Appends a chunk: length, type, data and the CRC of type and data.
bool PngWriter::PutChunk(const char type[4], const uint8_t* data, size_t size) {
  if (!ok_) return false;
  uint8_t number[4];
  PutU32(number, static_cast<uint32_t>(size));
  out_.insert(out_.end(), number, number + 4);
  out_.insert(out_.end(), type, type + 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (size > 0) {
    out_.insert(out_.end(), reinterpret_cast<const char*>(data),
                reinterpret_cast<const char*>(data) + size);
    crc = crc32(crc, data, static_cast<uInt>(size));
  }
  PutU32(number, static_cast<uint32_t>(crc));
  out_.insert(out_.end(), number, number + 4);
  return out_.size() < kWriteSize || Flush();
}

bool PngWriter::Flush() {
  if (!ok_) return false;
  if (!out_.empty() && !sink_.Write(out_.data(), out_.size())) return ok_ = false;
  out_.clear();
  return true;
}

}  // namespace cavalith
