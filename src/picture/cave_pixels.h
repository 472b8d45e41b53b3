// The pixels of a cave's picture: its item pictures in the cave's colours, and its cells drawn
// into rows of pixels, whatever file holds them.
#ifndef CAVALITH_PICTURE_CAVE_PIXELS_H_
#define CAVALITH_PICTURE_CAVE_PIXELS_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith {

// What the pictures of a game are drawn from: the game's caves and cells, the settings and the
// item graphics of the run.
struct PictureSources {
  const Game& game;
  const SettingsRecord& settings;
  const ItemGraphicsTable& graphics;
};

// Size of the two headers in front of the pixel rows.
inline constexpr int64_t kBmpHeaderSize = 54;

// The sizes that every picture of the run has, from PictureWidth and PictureHeight. A width or
// height below 1 is held as 0: there is no such picture.
struct PictureLayout {
  int64_t Width = 0;      // pixels per row
  int64_t Height = 0;     // pixel rows
  int64_t RowSize = 0;    // bytes per row, 3 per pixel, filled up to a multiple of 4
  int64_t ImageSize = 0;  // RowSize x Height
  int64_t FileSize = 0;   // kBmpHeaderSize + ImageSize
  bool Fits = false;      // there are pixels, and the sizes fit their header fields (the file size
                          // 32 bits unsigned)
};

// The layout for the settings' picture size, computed without overflow for any BorderWidth.
PictureLayout PictureLayoutOf(const SettingsRecord& settings);

// The pixels of a cave's item pictures, kBytes bytes each, after the slot exchanges and the
// cave's colours: per item, its 16 pixel rows from the top, each 16 pixels from the left. The
// entry after the last item paints a cell whose code is no item, in colour slot 0.
template <int kBytes>
struct CellPixels {
  uint8_t Pixels[kItemCount + 1][ItemPixels][ItemPixels * kBytes];
  uint8_t Frame[kBytes];  // the frame colour, slot 0
};
// The pixels as BGR bytes, as the BMP holds them.
using CaveItemRows = CellPixels<3>;

// Fills rows for one cave from the item graphics, its ColorSet and its flags, with the slot
// exchanges of color_modification_mode.
void PrepareCaveItemRows(const CaveRecord& cave, const ItemGraphicsTable& graphics,
                         int32_t color_modification_mode, CaveItemRows& rows);

// The colour slot that a slot of an item's picture is painted with in a cave, after the
// exchanges of the ColorModificationMode mode. A slot outside 0..4 gives 0.
int32_t ModifyColorSlot(int32_t slot, ItemCode item, const CaveRecord& cave, int32_t mode);

// The cells in pixels, without the frame.
constexpr int64_t kCellsWidth = int64_t{CaveWidth} * ItemPixels;    // 640
constexpr int64_t kCellsHeight = int64_t{CaveHeight} * ItemPixels;  // 352

// Where the cells lie in a picture of the layout: pixels outside [x_lo, x_hi) x [y_lo, y_hi)
// are frame; inside, pixel (x, y) is pixel (x - border, y - border) of the cells. A negative
// border has no frame and cuts the outer cells.
struct CellWindow {
  int64_t width, height, border, x_lo, x_hi, y_lo, y_hi;
};

// The window of the cells in a picture of the layout with a frame of border pixels.
CellWindow CellWindowOf(const PictureLayout& layout, int64_t border);

// Copies pixel row item_row of all 40 cells of a row of cells to out: the rows of a picture
// whose frame is 0 or wider.
template <int kBytes>
void DrawWholeCellRow(char* out, const int32_t* cells, int item_row,
                      const CellPixels<kBytes>& rows) {
  constexpr int kCellRowBytes = ItemPixels * kBytes;
  for (int column = 0; column < CaveWidth; ++column) {
    const int32_t item = cells[column];
    const int entry = (item >= 0 && item < kItemCount) ? item : kItemCount;
    std::memcpy(out + column * kCellRowBytes, rows.Pixels[entry][item_row], kCellRowBytes);
  }
}

// Copies the pixel columns first_column .. end_column - 1 (of the 640 columns of the cells) of
// pixel row item_row of a row of cells to out; the outer cells may be cut.
template <int kBytes>
void DrawCellColumns(char* out, const int32_t* cells, int item_row, int64_t first_column,
                     int64_t end_column, const CellPixels<kBytes>& rows) {
  if (first_column == 0 && end_column == kCellsWidth) {
    DrawWholeCellRow(out, cells, item_row, rows);
    return;
  }
  int64_t column = first_column;
  while (column < end_column) {
    const int64_t offset = column % ItemPixels;
    const int64_t count = std::min<int64_t>(ItemPixels - offset, end_column - column);
    const int32_t item = cells[column / ItemPixels];
    const int entry = (item >= 0 && item < kItemCount) ? item : kItemCount;
    std::memcpy(out, rows.Pixels[entry][item_row] + offset * kBytes,
                static_cast<size_t>(count) * kBytes);
    out += count * kBytes;
    column += count;
  }
}

// Fills row with width pixels in the frame colour; the rest of it stays as it is.
template <int kBytes>
void FillFrameRow(std::vector<char>& row, int64_t width, const CellPixels<kBytes>& rows) {
  for (int64_t x = 0; x < width; ++x) {
    std::memcpy(&row[static_cast<size_t>(x) * kBytes], rows.Frame, kBytes);
  }
}

// Draws the width pixels of picture row y (0 the top) of a level into out; frame_row holds a
// whole row in the frame colour.
template <int kBytes>
void DrawPixelRow(char* out, int64_t y, const CellWindow& w, const char* frame_row,
                  const LevelGrid& cells, const CellPixels<kBytes>& rows) {
  const size_t row_bytes = static_cast<size_t>(w.width) * kBytes;
  if (y < w.y_lo || y >= w.y_hi) {
    std::memcpy(out, frame_row, row_bytes);
    return;
  }
  const size_t left_bytes = static_cast<size_t>(w.x_lo) * kBytes;
  const size_t right_start = static_cast<size_t>(w.x_hi) * kBytes;
  const int64_t r = y - w.border;
  std::memcpy(out, frame_row, left_bytes);
  DrawCellColumns(out + left_bytes, cells[r / ItemPixels], static_cast<int>(r % ItemPixels),
                  w.x_lo - w.border, w.x_hi - w.border, rows);
  std::memcpy(out + right_start, frame_row + right_start, row_bytes - right_start);
}

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PIXELS_H_
