// PNG files of indexed pictures.
#include "codec/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cavalith {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColorTypeIndexed = 3;

// The compressed rows are cut into IDAT chunks of this size; a cave's picture needs one.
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

DeflateOptions PngDeflateOptions(const PngCompression& compression, size_t stride, int depth) {
  DeflateOptions options;
  options.Rounds = compression.ParseRounds;
  options.MaxChain = compression.ParseChain;
  options.NiceLength = compression.ParseNice;
  options.SkipInsideNice = compression.SkipInsideNice;
  options.BlockRounds = compression.BlockRounds;
  options.SplitBytes =
      compression.SplitRows > 0 ? stride * static_cast<size_t>(compression.SplitRows) : 0;
  const size_t cell = size_t{16} * static_cast<size_t>(depth) / 8;
  for (size_t hint : {cell, stride, 16 * stride}) {
    if (hint <= 32768) options.Hints.push_back(static_cast<int>(hint));
  }
  return options;
}

PngWriter::PngWriter(ByteSink& sink) : sink_(sink) {}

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
  rows_ = 0;
  row_bytes_ = (width_ * static_cast<size_t>(depth_) + 7) / 8;
  previous_.assign(row_bytes_, 0);
  packed_.assign(row_bytes_, 0);
  for (std::vector<uint8_t>& filtered : filtered_) filtered.assign(row_bytes_ + 1, 0);
  compressed_.clear();
  deflate_ = std::make_unique<DeflateEncoder>(
      PngDeflateOptions(compression, row_bytes_ + 1, depth_), true, compressed_);
  return PutHeader(width, height, palette);
}

// The signature, IHDR and PLTE.
bool PngWriter::PutHeader(int64_t width, int64_t height, const std::vector<uint32_t>& palette) {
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
  const std::vector<uint8_t>& filtered = filtered_[FilterPackedRow()];
  std::swap(previous_, packed_);
  ++rows_;
  deflate_->Write(filtered.data(), filtered.size());
  return PutIdat(false);
}

// Filters the packed row by the writer's filter, or by each filter when it picks one per row;
// the filter whose bytes are taken.
int PngWriter::FilterPackedRow() {
  if (filter_ != kPngFilterEachRow) {
    FilterRow(filter_, packed_.data(), previous_.data(), row_bytes_, filtered_[filter_].data());
    return filter_;
  }
  int chosen = kPngFilterNone;
  uint64_t best = 0;
  for (int filter = kPngFilterNone; filter <= kPngFilterPaeth; ++filter) {
    FilterRow(filter, packed_.data(), previous_.data(), row_bytes_, filtered_[filter].data());
    const uint64_t cost = FilteredCost(filtered_[filter]);
    if (filter == kPngFilterNone || cost < best) {
      best = cost;
      chosen = filter;
    }
  }
  return chosen;
}

bool PngWriter::Finish() {
  if (!ok_) return false;
  deflate_->Finish();
  deflate_.reset();
  if (!PutIdat(true)) return false;
  PutChunk("IEND", nullptr, 0);
  return Flush();
}

// Puts the compressed rows into IDAT chunks: each whole chunk's worth, or with all the rest too.
bool PngWriter::PutIdat(bool all) {
  size_t at = 0;
  while (compressed_.size() - at >= kIdatSize || (all && at < compressed_.size())) {
    const size_t size = std::min(kIdatSize, compressed_.size() - at);
    if (!PutChunk("IDAT", compressed_.data() + at, size)) return false;
    at += size;
  }
  compressed_.erase(compressed_.begin(), compressed_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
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
