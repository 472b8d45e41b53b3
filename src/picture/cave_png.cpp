// PNG files of cave pictures.
#include "picture/cave_png.h"

#include <algorithm>
#include <vector>

namespace cavalith {

namespace {

// The colours of a cave for its PNG: the distinct colours of its ColorSet in slot order, and
// the item rows in their indexes.
struct CaveColorIndexes {
  CellPixels<1> rows;
  std::vector<uint32_t> colors;
};

// Fills indexes for one cave from the BGR rows: each pixel becomes the index of its colour.
void PrepareColorIndexes(const CaveRecord& cave, const CaveItemRows& bgr,
                         CaveColorIndexes& indexes) {
  const Rgb* const set = cave.ColorSet;
  indexes.colors.clear();
  for (int slot = 0; slot < kColorSlots; ++slot) {
    const uint32_t color = set[slot] & 0xFFFFFF;
    if (std::find(indexes.colors.begin(), indexes.colors.end(), color) == indexes.colors.end()) {
      indexes.colors.push_back(color);
    }
  }
  auto index_of = [&](const uint8_t* pixel) {
    const uint32_t color = uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
    const auto at = std::find(indexes.colors.begin(), indexes.colors.end(), color);
    return static_cast<uint8_t>(at - indexes.colors.begin());
  };
  for (int item = 0; item <= kItemCount; ++item) {
    for (int row = 0; row < ItemPixels; ++row) {
      for (int column = 0; column < ItemPixels; ++column) {
        indexes.rows.Pixels[item][row][column] = index_of(&bgr.Pixels[item][row][column * 3]);
      }
    }
  }
  indexes.rows.Frame[0] = index_of(bgr.Frame);
}

}  // namespace

bool DrawPng(const CaveRecord& cave, const LevelGrid& cells, const CaveItemRows& bgr,
             const PictureLayout& layout, int64_t border, const PngCompression& compression,
             PictureSink& sink) {
  if (!layout.Fits) return false;
  CaveColorIndexes indexes;
  PrepareColorIndexes(cave, bgr, indexes);
  const CellWindow window = CellWindowOf(layout, border);
  const size_t width = static_cast<size_t>(layout.Width);
  std::vector<char> frame_row(width), row(width);
  FillFrameRow(frame_row, layout.Width, indexes.rows);

  // The colours shown: the frame's when any frame pixel is, and those of the cell rows.
  bool shown[kColorSlots] = {};
  if (window.x_lo > 0 || window.x_hi < window.width || window.y_lo > 0 ||
      window.y_hi < window.height) {
    shown[indexes.rows.Frame[0]] = true;
  }
  for (int64_t y = window.y_lo; y < window.y_hi; ++y) {
    DrawPixelRow(row.data(), y, window, frame_row.data(), cells, indexes.rows);
    for (char index : row) shown[static_cast<uint8_t>(index)] = true;
  }
  // The palette keeps the order of the slots; the rows take the new indexes.
  std::vector<uint32_t> palette;
  uint8_t renumber[kColorSlots] = {};
  for (size_t i = 0; i < indexes.colors.size(); ++i) {
    if (!shown[i]) continue;
    renumber[i] = static_cast<uint8_t>(palette.size());
    palette.push_back(indexes.colors[i]);
  }
  for (auto& item : indexes.rows.Pixels) {
    for (auto& item_row : item) {
      for (uint8_t& index : item_row) index = renumber[index];
    }
  }
  indexes.rows.Frame[0] = renumber[indexes.rows.Frame[0]];
  FillFrameRow(frame_row, layout.Width, indexes.rows);

  PngWriter png(sink);
  if (!png.Begin(layout.Width, layout.Height, palette, compression)) return false;
  for (int64_t y = 0; y < layout.Height; ++y) {  // the top row first
    DrawPixelRow(row.data(), y, window, frame_row.data(), cells, indexes.rows);
    if (!png.WriteRow(reinterpret_cast<const uint8_t*>(row.data()))) return false;
  }
  return png.Finish();
}

}  // namespace cavalith
