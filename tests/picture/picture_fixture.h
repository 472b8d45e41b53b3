// The fixture of the picture tests: a cave of distinct colours and asymmetric item pictures,
// with the pixel rule written out pixel by pixel to compare the writers with.
#ifndef CAVALITH_TESTS_PICTURE_PICTURE_FIXTURE_H_
#define CAVALITH_TESTS_PICTURE_PICTURE_FIXTURE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/run_sequence.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {

// Colours whose three channels all differ, so a swapped channel shows.
inline constexpr Rgb kFrameColor = 0x102030;
inline constexpr Rgb kBackColor = 0x405060;
inline constexpr Rgb kRed = 0xC00102;
inline constexpr Rgb kGreen = 0x03D004;
inline constexpr Rgb kBlue = 0x0506E0;
inline constexpr Rgb kColors[kColorSlots] = {kFrameColor, kBackColor, kRed, kGreen, kBlue};

// The three bytes of a colour in file order: blue, green, red.
inline std::string Bgr(Rgb color) {
  return {static_cast<char>(color & 0xFF), static_cast<char>((color >> 8) & 0xFF),
          static_cast<char>((color >> 16) & 0xFF)};
}

inline uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

inline uint32_t U16At(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// A picture with no symmetry: every item differs, and no flip or turn maps it onto itself.
inline std::string AsymmetricPicture(int item) {
  std::string picture;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      picture += static_cast<char>('0' + (item * 3 + row * 7 + column * column + row * column) % 5);
    }
  }
  return picture;
}

// A picture all in one slot.
inline std::string PlainPicture(char slot) { return std::string(256, slot); }

class PictureTest : public CavalithTest {
 protected:
  void SetUp() override {
    CavalithTest::SetUp();
    for (CaveRecord& record : CaveTable) record = CaveRecord{};
    std::memset(CaveCells, 0, sizeof CaveCells);
    for (int item = 0; item < kItemCount; ++item) ItemGraphics[item] = AsymmetricPicture(item);
    GameInfo.Levels = 1;
    GameInfo.Caves = 1;
    BaseName = "demo";
    SetColors(0);
    SetBorder(4);
  }

  static void SetBorder(int32_t border) {
    Settings.BorderWidth = border;
    Settings.PictureWidth = 640 + 2 * static_cast<int64_t>(border);
    Settings.PictureHeight = 352 + 2 * static_cast<int64_t>(border);
  }

  static void SetColors(int cave) {
    for (int slot = 0; slot < kColorSlots; ++slot) CaveTable[cave].ColorSet[slot] = kColors[slot];
  }

  // Fills every cell of a level with a pattern of items that differs per cave and level.
  static void FillPattern(int cave, int level) {
    for (int row = 0; row < CaveHeight; ++row) {
      for (int column = 0; column < CaveWidth; ++column) {
        CaveCells[cave][level][row][column] = (row * 5 + column * 3 + cave + level * 7) % 16;
      }
    }
  }

  static std::string Draw(int cave, int level) {
    MemoryPictureSink sink;
    EXPECT_TRUE(DrawCavePicture(cave, level, sink));
    return sink.Bytes;
  }

  // The three bytes of pixel (x, y), y = 0 the top row, in a picture of the given size.
  static std::string PixelAt(const std::string& bmp, int64_t x, int64_t y) {
    const int64_t width = static_cast<int32_t>(U32At(bmp, 18));
    const int64_t height = static_cast<int32_t>(U32At(bmp, 22));
    const int64_t row_size = (width * 3 + 3) / 4 * 4;
    return bmp.substr(static_cast<size_t>(54 + (height - 1 - y) * row_size + x * 3), 3);
  }

  // The picture as the pixel rule states it, pixel by pixel, without the headers.
  static std::string ReferencePixels(int cave, int level) {
    const int64_t border = Settings.BorderWidth;
    const int64_t width = std::max<int64_t>(0, Settings.PictureWidth);
    const int64_t height = std::max<int64_t>(0, Settings.PictureHeight);
    const int64_t row_size = (width * 3 + 3) / 4 * 4;
    std::string pixels;
    if (width == 0) return pixels;
    for (int64_t y = height - 1; y >= 0; --y) {
      std::string row;
      for (int64_t x = 0; x < width; ++x) {
        int32_t slot = 0;
        if (!(y < border || y >= height - border || x < border || x >= width - border)) {
          const int64_t r = y - border;
          const int64_t c = x - border;
          const ItemCode item = CaveCells[cave][level][r / 16][c / 16];
          slot = ItemGraphics[item][(r % 16) * 16 + c % 16] - '0';
          slot = ModifyColorSlot(slot, item, cave);
        }
        row += Bgr(CaveTable[cave].ColorSet[slot]);
      }
      row.resize(static_cast<size_t>(row_size), '\0');
      pixels += row;
    }
    return pixels;
  }

  static bool Exists(const std::string& name) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
  }
};

}  // namespace cavalith

#endif  // CAVALITH_TESTS_PICTURE_PICTURE_FIXTURE_H_
