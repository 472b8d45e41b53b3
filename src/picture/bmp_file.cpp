// BMP files of cave pictures.
#include "picture/bmp_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cavalith {

namespace {

constexpr int32_t kPixelsPerMetre = 3780;  // about 96 dots per inch

// Bytes are gathered into chunks of this size (or one row, if larger) before each write, so a
// default picture of 699894 bytes goes out in one write.
constexpr size_t kChunkSize = size_t{1} << 20;

void PutU16(char* out, uint32_t value) {
  out[0] = static_cast<char>(value & 0xFF);
  out[1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The file header and the information header; the layout must fit.
void PutHeaders(char* out, const PictureLayout& layout) {
  std::memset(out, 0, kBmpHeaderSize);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out + 2, static_cast<uint32_t>(layout.FileSize));
  PutU32(out + 10, static_cast<uint32_t>(kBmpHeaderSize));  // offset of the pixel rows
  PutU32(out + 14, 40);                                     // size of the information header
  PutU32(out + 18, static_cast<uint32_t>(layout.Width));
  PutU32(out + 22, static_cast<uint32_t>(layout.Height));  // positive: rows bottom-up
  PutU16(out + 26, 1);                                     // colour planes
  PutU16(out + 28, 24);                                    // bits per pixel
  PutU32(out + 34, static_cast<uint32_t>(layout.ImageSize));
  PutU32(out + 38, kPixelsPerMetre);
  PutU32(out + 42, kPixelsPerMetre);
}

}  // namespace

bool BmpDrawer::DrawBmp(const LevelGrid& cells, const CaveItemRows& rows,
                        const PictureLayout& layout, int64_t border, PictureSink& sink) {
  if (!layout.Fits) return false;
  sink.Expect(static_cast<size_t>(layout.FileSize));
  if (holds_picture_ && width_ == layout.Width && height_ == layout.Height && border_ == border &&
      std::memcmp(&rows_, &rows, sizeof rows) == 0 &&
      std::memcmp(cells_, cells, sizeof cells) == 0) {
    return sink.Write(chunk_.data(), picture_size_);
  }
  holds_picture_ = false;
  const size_t row_size = static_cast<size_t>(layout.RowSize);
  // Room for the whole picture up to the chunk size, and for one row at least.
  const size_t capacity = std::max(row_size + kBmpHeaderSize,
                                   std::min(kChunkSize, static_cast<size_t>(layout.FileSize)));
  if (chunk_.size() < capacity) chunk_.resize(capacity);
  char* const chunk = chunk_.data();
  PutHeaders(chunk, layout);
  size_t used = kBmpHeaderSize;

  const CellWindow window = CellWindowOf(layout, border);
  const size_t pixel_bytes = static_cast<size_t>(layout.Width) * 3;
  frame_row_.assign(row_size, 0);  // the filling of each row stays 0
  FillFrameRow(frame_row_, layout.Width, rows);
  for (int64_t y = layout.Height - 1; y >= 0; --y) {  // the bottom row first
    if (used + row_size > capacity) {
      if (!sink.Write(chunk, used)) return false;
      used = 0;
    }
    char* const out = chunk + used;
    DrawPixelRow(out, y, window, frame_row_.data(), cells, rows);
    std::memcpy(out + pixel_bytes, frame_row_.data() + pixel_bytes, row_size - pixel_bytes);
    used += row_size;
  }
  if (used == static_cast<size_t>(layout.FileSize)) {  // the whole file in one chunk
    holds_picture_ = true;
    picture_size_ = used;
    std::memcpy(&rows_, &rows, sizeof rows);
    std::memcpy(cells_, cells, sizeof cells);
    width_ = layout.Width;
    height_ = layout.Height;
    border_ = border;
  }
  return sink.Write(chunk, used);
}

}  // namespace cavalith
