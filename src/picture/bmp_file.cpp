// BMP files of cave pictures.
#include "picture/bmp_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/preferences.h"

namespace cavalith {

namespace {

constexpr int32_t kPixelsPerMetre = 3780;  // about 96 dots per inch

// Bytes are gathered into chunks of this size (or one row, if larger) before each write, so a
// default picture of 699894 bytes goes out in one write.
constexpr size_t kChunkSize = size_t{1} << 20;

// Buffers kept from picture to picture, so that none is allocated per picture.
struct DrawBuffers {
  std::vector<char> chunk;      // bytes waiting for the next write to the sink
  std::vector<char> frame_row;  // one whole row in the frame colour, its filling included
  // When holds_picture is set, chunk holds the whole file of the picture drawn last, from these
  // item rows, cells and sizes: a level with the same cells as the one before it (the levels
  // of a map cave) is not drawn again.
  bool holds_picture = false;
  size_t picture_size = 0;
  CaveItemRows rows;
  LevelGrid cells;
  int64_t width = 0, height = 0, border = 0;
};

DrawBuffers draw_buffers;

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

bool DrawBmp(int32_t cave, int32_t level, const CaveItemRows& rows, const PictureLayout& layout,
             PictureSink& sink) {
  DrawBuffers& buffers = draw_buffers;
  if (!layout.Fits) return false;
  sink.Expect(static_cast<size_t>(layout.FileSize));
  const LevelGrid& cells = CaveCells[cave][level];
  if (buffers.holds_picture && buffers.width == layout.Width && buffers.height == layout.Height &&
      buffers.border == Settings.BorderWidth &&
      std::memcmp(&buffers.rows, &rows, sizeof rows) == 0 &&
      std::memcmp(buffers.cells, cells, sizeof cells) == 0) {
    return sink.Write(buffers.chunk.data(), buffers.picture_size);
  }
  buffers.holds_picture = false;
  const size_t row_size = static_cast<size_t>(layout.RowSize);
  // Room for the whole picture up to the chunk size, and for one row at least.
  const size_t capacity = std::max(row_size + kBmpHeaderSize,
                                   std::min(kChunkSize, static_cast<size_t>(layout.FileSize)));
  if (buffers.chunk.size() < capacity) buffers.chunk.resize(capacity);
  char* const chunk = buffers.chunk.data();
  PutHeaders(chunk, layout);
  size_t used = kBmpHeaderSize;

  const CellWindow window = CellWindowOf(layout);
  const size_t pixel_bytes = static_cast<size_t>(layout.Width) * 3;
  buffers.frame_row.assign(row_size, 0);  // the filling of each row stays 0
  FillFrameRow(buffers.frame_row, layout.Width, rows);
  for (int64_t y = layout.Height - 1; y >= 0; --y) {  // the bottom row first
    if (used + row_size > capacity) {
      if (!sink.Write(chunk, used)) return false;
      used = 0;
    }
    char* const out = chunk + used;
    DrawPixelRow(out, y, window, buffers.frame_row.data(), cells, rows);
    std::memcpy(out + pixel_bytes, buffers.frame_row.data() + pixel_bytes, row_size - pixel_bytes);
    used += row_size;
  }
  if (used == static_cast<size_t>(layout.FileSize)) {  // the whole file in one chunk
    buffers.holds_picture = true;
    buffers.picture_size = used;
    std::memcpy(&buffers.rows, &rows, sizeof rows);
    std::memcpy(buffers.cells, cells, sizeof cells);
    buffers.width = layout.Width;
    buffers.height = layout.Height;
    buffers.border = Settings.BorderWidth;
  }
  return sink.Write(chunk, used);
}

bool DrawCavePicture(int32_t cave, int32_t level, PictureSink& sink) {
  if (!IsTableCave(cave) || !IsTableLevel(level)) return false;
  CaveItemRows rows;
  PrepareCaveItemRows(cave, rows);
  return DrawBmp(cave, level, rows, CurrentPictureLayout(), sink);
}

}  // namespace cavalith
