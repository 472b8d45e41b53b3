// The pixels of a cave's picture.
#include "picture/cave_pixels.h"

#include <cstring>
#include <string>

namespace cavalith {

namespace {

// The two slot exchanges of ColorModificationMode, each a map of the five slots.
constexpr int32_t kDirtExchange[kColorSlots] = {0, 1, 3, 2, 4};
constexpr int32_t kAmoebaSlimeExchange[kColorSlots] = {0, 1, 4, 3, 2};

constexpr int64_t kMaxFileSize = 0xFFFFFFFF;   // the file size field is 32 bits unsigned
constexpr int64_t kMaxDimension = 0x7FFFFFFF;  // width and height fields are 32 bits signed

// The colour slot of an item picture character; a character other than "0".."4" is slot 0, so
// no colour outside the cave's five is ever looked up.
int32_t SlotOfChar(char ch) { return (ch >= '0' && ch <= '4') ? ch - '0' : 0; }

void PutBgr(uint8_t* out, Rgb color) {
  out[0] = static_cast<uint8_t>(color & 0xFF);          // blue
  out[1] = static_cast<uint8_t>((color >> 8) & 0xFF);   // green
  out[2] = static_cast<uint8_t>((color >> 16) & 0xFF);  // red
}

}  // namespace

CellWindow CellWindowOf(const PictureLayout& layout, int64_t border) {
  CellWindow w;
  w.width = layout.Width;
  w.height = layout.Height;
  w.border = border;
  w.x_lo = std::max<int64_t>(0, w.border);
  w.x_hi = std::max(w.x_lo, std::min({w.width, w.width - w.border, w.border + kCellsWidth}));
  w.y_lo = std::max<int64_t>(0, w.border);
  w.y_hi = std::max(w.y_lo, std::min({w.height, w.height - w.border, w.border + kCellsHeight}));
  return w;
}

int32_t ModifyColorSlot(int32_t slot, ItemCode item, const CaveRecord& record, int32_t mode) {
  if (slot < 0 || slot >= kColorSlots) return 0;
  if (item == Dirt) {
    bool exchange = false;
    if (mode == 2 || mode == 4) exchange = record.HasAmoeba;
    if (mode == 3 || mode == 5) exchange = record.HasAmoeba || record.HasSlime;
    return exchange ? kDirtExchange[slot] : slot;
  }
  if ((item == Amoeba || item == Slime) && (mode == 2 || mode == 3)) {
    return kAmoebaSlimeExchange[slot];
  }
  return slot;
}

PictureLayout PictureLayoutOf(const SettingsRecord& settings) {
  PictureLayout layout;
  layout.Width = std::max<int64_t>(0, settings.PictureWidth);
  layout.Height = std::max<int64_t>(0, settings.PictureHeight);
  if (layout.Width < 1 || layout.Height < 1) return layout;  // a picture with no pixels
  if (layout.Width > kMaxDimension || layout.Height > kMaxDimension) return layout;
  layout.RowSize = (layout.Width * 3 + 3) / 4 * 4;
  // Checked before multiplying: for the largest frames the product exceeds even 64 bits.
  if (layout.RowSize > (kMaxFileSize - kBmpHeaderSize) / layout.Height) {
    return layout;
  }
  layout.ImageSize = layout.RowSize * layout.Height;
  layout.FileSize = kBmpHeaderSize + layout.ImageSize;
  layout.Fits = true;
  return layout;
}

void PrepareCaveItemRows(const CaveRecord& cave, const ItemGraphicsTable& graphics,
                         int32_t color_modification_mode, CaveItemRows& rows) {
  std::memset(&rows, 0, sizeof rows);
  const Rgb* colors = cave.ColorSet;
  for (ItemCode item = 0; item <= kItemCount; ++item) {
    // The five colours of this item's slots after the exchanges; the extra entry is all slot 0.
    uint8_t slot_bgr[kColorSlots][3];
    for (int32_t slot = 0; slot < kColorSlots; ++slot) {
      const int32_t painted =
          item < kItemCount ? ModifyColorSlot(slot, item, cave, color_modification_mode) : 0;
      PutBgr(slot_bgr[slot], colors[painted]);
    }
    const std::string empty;
    const std::string& picture = item < kItemCount ? graphics[item] : empty;
    for (int row = 0; row < ItemPixels; ++row) {
      for (int column = 0; column < ItemPixels; ++column) {
        const size_t at = static_cast<size_t>(row * ItemPixels + column);
        const int32_t slot = SlotOfChar(at < picture.size() ? picture[at] : '0');
        std::memcpy(&rows.Pixels[item][row][column * 3], slot_bgr[slot], 3);
      }
    }
  }
  PutBgr(rows.Frame, colors[0]);
}

}  // namespace cavalith
