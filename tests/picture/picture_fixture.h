// The fixture of the picture tests: a game whose cave has distinct colours and asymmetric item
// pictures, with the pixel rule written out pixel by pixel to compare the writers with.
#ifndef CAVALITH_TESTS_PICTURE_PICTURE_FIXTURE_H_
#define CAVALITH_TESTS_PICTURE_PICTURE_FIXTURE_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/output_files.h"
#include "cavefile/cave_table.h"
#include "picture/bmp_file.h"
#include "picture/cave_picture.h"
#include "picture/cave_pixels.h"
#include "picture/picture_test_support.h"
#include "plan/run_plan.h"
#include "report/fault.h"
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

// A game of one level of one cave, read from "demo.bd", the settings and the item graphics of
// its run, and the run's log when a test opens it.
class PictureTest : public CavalithTest {
 protected:
  void SetUp() override {
    CavalithTest::SetUp();
    for (int item = 0; item < kItemCount; ++item) graphics_[item] = AsymmetricPicture(item);
    game_->GameInfo.Levels = 1;
    game_->GameInfo.Caves = 1;
    SetColors(0);
    SetBorder(4);
  }

  void TearDown() override {
    report_.CloseLog();  // an open file cannot be removed everywhere
    CavalithTest::TearDown();
  }

  void SetBorder(int32_t border) {
    settings_.BorderWidth = border;
    settings_.PictureWidth = 640 + 2 * static_cast<int64_t>(border);
    settings_.PictureHeight = 352 + 2 * static_cast<int64_t>(border);
  }

  void SetColors(int cave) {
    for (int slot = 0; slot < kColorSlots; ++slot) {
      game_->CaveTable[cave].ColorSet[slot] = kColors[slot];
    }
  }

  // Fills every cell of a level with a pattern of items that differs per cave and level.
  void FillPattern(int cave, int level) {
    for (int row = 0; row < CaveHeight; ++row) {
      for (int column = 0; column < CaveWidth; ++column) {
        game_->CaveCells[cave][level][row][column] = (row * 5 + column * 3 + cave + level * 7) % 16;
      }
    }
  }

  // Draws the BMP of one level into sink as the picture loop does: the cave's item rows, then
  // the drawer, which is kept from picture to picture as the loop keeps it.
  bool DrawInto(int cave, int level, PictureSink& sink) {
    PrepareCaveItemRows(game_->CaveTable[cave], graphics_, settings_.ColorModificationMode, rows_);
    return drawer_.DrawBmp(game_->CaveCells[cave][level], rows_, PictureLayoutOf(settings_),
                           settings_.BorderWidth, sink);
  }

  std::string Draw(int cave, int level) {
    MemoryPictureSink sink;
    EXPECT_TRUE(DrawInto(cave, level, sink));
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
  std::string ReferencePixels(int cave, int level) const {
    const int64_t border = settings_.BorderWidth;
    const int64_t width = std::max<int64_t>(0, settings_.PictureWidth);
    const int64_t height = std::max<int64_t>(0, settings_.PictureHeight);
    const int64_t row_size = (width * 3 + 3) / 4 * 4;
    const CaveRecord& record = game_->CaveTable[cave];
    std::string pixels;
    if (width == 0) return pixels;
    for (int64_t y = height - 1; y >= 0; --y) {
      std::string row;
      for (int64_t x = 0; x < width; ++x) {
        int32_t slot = 0;
        if (!(y < border || y >= height - border || x < border || x >= width - border)) {
          const int64_t r = y - border;
          const int64_t c = x - border;
          const ItemCode item = game_->CaveCells[cave][level][r / 16][c / 16];
          slot = graphics_[item][(r % 16) * 16 + c % 16] - '0';
          slot = ModifyColorSlot(slot, item, record, settings_.ColorModificationMode);
        }
        row += Bgr(record.ColorSet[slot]);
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

  // The plan of converting the cave file input_file_ that holds the game, under the settings.
  RunPlan Plan() const { return PlanRun(input_file_, game_->GameInfo, settings_); }
  PictureSources Sources() const { return {*game_, settings_, graphics_}; }

  // Runs a stage as the run does: a fault it raises is reported (its lines on the console and
  // in the log, and the wait for ENTER) and handed back.
  std::optional<Fault> Reported(const std::function<void()>& stage) {
    try {
      stage();
    } catch (const Fault& fault) {
      report_.ReportError(fault);
      return fault;
    }
    return std::nullopt;
  }

  // Writes every picture of the plan as a run of files does, on encoder_threads threads for
  // PNGs; the code of the error reported, or -1.
  int WritePictures(RunFiles& files, size_t encoder_threads = 1) {
    const std::optional<Fault> fault =
        Reported([&] { WriteCavePictures(Sources(), Plan(), files, report_, encoder_threads); });
    return fault ? Number(fault->Code) : -1;
  }

  // Writes the picture of one level of one cave under its name in the plan, as the picture
  // loop does, as an output of files.
  void WritePicture(int cave, int level, RunFiles& files) {
    WriteCavePicture(Sources(), Plan().PictureFileName(cave, level), cave, level, files);
  }

  std::unique_ptr<Game> game_ = std::make_unique<Game>();
  SettingsRecord settings_;
  ItemGraphicsTable graphics_;
  std::string input_file_ = "demo.bd";  // the base name "demo"
  BmpDrawer drawer_;
  CaveItemRows rows_;
};

}  // namespace cavalith

#endif  // CAVALITH_TESTS_PICTURE_PICTURE_FIXTURE_H_
