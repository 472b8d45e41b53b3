// The PNG pictures of caves: every file is read back by the tests' own reader and compared
// pixel by pixel with the BMP of the same picture; the files of a run.
#include "picture/cave_png.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/output_files.h"
#include "codec/png_reader.h"
#include "picture/cave_picture.h"
#include "picture/cave_png.h"
#include "picture/picture_fixture.h"
#include "picture/picture_test_support.h"

namespace cavalith {
namespace {

// The pixels of a BMP from the top left, as 0xRRGGBB.
std::vector<uint32_t> BmpPixels(const std::string& bmp) {
  const int64_t width = static_cast<int32_t>(U32At(bmp, 18));
  const int64_t height = static_cast<int32_t>(U32At(bmp, 22));
  const int64_t row_size = (width * 3 + 3) / 4 * 4;
  std::vector<uint32_t> pixels;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(54 + (height - 1 - y) * row_size + x * 3);
      pixels.push_back(uint32_t{static_cast<uint8_t>(bmp[at + 2])} << 16 |
                       uint32_t{static_cast<uint8_t>(bmp[at + 1])} << 8 |
                       static_cast<uint8_t>(bmp[at]));
    }
  }
  return pixels;
}

class PngTest : public PictureTest {
 protected:
  // Draws the PNG of one level into sink as the encoders do.
  bool DrawPngInto(int cave, int level, PictureSink& sink,
                   const PngCompression& compression = PngCompression()) {
    const CaveRecord& record = game_->CaveTable[cave];
    CaveItemRows rows;
    PrepareCaveItemRows(record, graphics_, settings_.ColorModificationMode, rows);
    return DrawPng(record, game_->CaveCells[cave][level], rows, PictureLayoutOf(settings_),
                   settings_.BorderWidth, compression, sink);
  }

  std::string DrawPngBytes(int cave, int level,
                           const PngCompression& compression = PngCompression()) {
    MemoryPictureSink sink;
    EXPECT_TRUE(DrawPngInto(cave, level, sink, compression));
    return sink.Bytes;
  }

  // Checks that the PNG of the cave and level decodes to the pixels of its BMP.
  DecodedPng ExpectSamePixelsAsBmp(int cave, int level, const std::string& what) {
    const DecodedPng png = DecodePng(DrawPngBytes(cave, level));
    EXPECT_EQ(png.error, "") << what;
    const std::string bmp = Draw(cave, level);
    EXPECT_EQ(png.width, U32At(bmp, 18)) << what;
    EXPECT_EQ(png.height, U32At(bmp, 22)) << what;
    EXPECT_TRUE(png.pixels == BmpPixels(bmp)) << what;
    return png;
  }
};

TEST_F(PngTest, SamePixelsAsTheBmpForEveryFrameWidth) {
  FillPattern(0, 0);
  for (int32_t border : {4, 0, 1, 5, 7, -1, -2, -17, -175, 300}) {
    SetBorder(border);
    const DecodedPng png = ExpectSamePixelsAsBmp(0, 0, "BorderWidth " + std::to_string(border));
    EXPECT_EQ(png.width, static_cast<uint32_t>(640 + 2 * border)) << border;
  }
}

TEST_F(PngTest, SamePixelsForEveryCaveLevelAndSlotExchange) {
  for (int cave : {0, 1, MaxCaves - 1}) {
    for (int slot = 0; slot < kColorSlots; ++slot) {
      game_->CaveTable[cave].ColorSet[slot] = kColors[(slot + cave) % kColorSlots] ^ (cave << 4);
    }
    for (int level = 0; level < MaxLevels; ++level) FillPattern(cave, level);
  }
  game_->CaveTable[1].HasAmoeba = true;
  game_->CaveTable[MaxCaves - 1].HasSlime = true;
  for (int32_t mode = 1; mode <= 5; ++mode) {
    settings_.ColorModificationMode = mode;
    for (int cave : {0, 1, MaxCaves - 1}) {
      for (int level : {0, MaxLevels - 1}) {
        ExpectSamePixelsAsBmp(cave, level,
                              "mode " + std::to_string(mode) + " cave " + std::to_string(cave) +
                                  " level " + std::to_string(level));
      }
    }
  }
}

TEST_F(PngTest, PaletteHoldsTheColoursShownAtTheLowestDepth) {
  struct Case {
    const char* what;
    int32_t border;
    char plain;                                         // the slot of every other item picture
    std::vector<std::pair<int, std::string>> pictures;  // items drawn otherwise
    Rgb slot1;                                          // colour of slot 1
    std::vector<uint32_t> palette;
    int depth;
  };
  const std::string cut_corner = "3" + std::string(255, '1');  // slot 3 in the top left pixel
  const Case cases[] = {
      {"cells in slot 1 and the frame", 4, '1', {}, kBackColor, {kFrameColor, kBackColor}, 1},
      {"cells in slot 1, no frame", 0, '1', {}, kBackColor, {kBackColor}, 1},
      {"cells in the frame's slot", 4, '0', {}, kBackColor, {kFrameColor}, 1},
      {"cells in slot 4 alone", -3, '4', {}, kBackColor, {kBlue}, 1},
      {"three colours",
       4,
       '1',
       {{Boulder, PlainPicture('2')}},
       kBackColor,
       {kFrameColor, kBackColor, kRed},
       2},
      {"four colours",
       4,
       '1',
       {{Boulder, PlainPicture('2')}, {Diamond, PlainPicture('3')}},
       kBackColor,
       {kFrameColor, kBackColor, kRed, kGreen},
       2},
      {"five colours",
       4,
       '1',
       {{Boulder, AsymmetricPicture(3)}},
       kBackColor,
       {kFrameColor, kBackColor, kRed, kGreen, kBlue},
       4},
      {"slot 1 in the frame's colour",
       4,
       '1',
       {{Boulder, AsymmetricPicture(3)}},
       kFrameColor,
       {kFrameColor, kRed, kGreen, kBlue},
       2},
      {"a colour only in a cut-off pixel",
       -1,
       '1',
       {{Boulder, cut_corner}},
       kBackColor,
       {kBackColor},
       1},
      {"the same pixel shown",
       0,
       '1',
       {{Boulder, cut_corner}},
       kBackColor,
       {kBackColor, kGreen},
       1},
  };
  for (const Case& c : cases) {
    for (int item = 0; item < kItemCount; ++item) graphics_[item] = PlainPicture(c.plain);
    for (const auto& [item, picture] : c.pictures) graphics_[item] = picture;
    std::memset(game_->CaveCells, 0, sizeof game_->CaveCells);
    for (int column = 0; column < CaveWidth; ++column) game_->CaveCells[0][0][0][column] = Space;
    game_->CaveCells[0][0][0][0] = Boulder;
    game_->CaveCells[0][0][5][7] = Diamond;
    game_->CaveTable[0].ColorSet[1] = c.slot1;
    SetBorder(c.border);
    const DecodedPng png = ExpectSamePixelsAsBmp(0, 0, c.what);
    EXPECT_EQ(png.palette, c.palette) << c.what;
    EXPECT_EQ(png.depth, c.depth) << c.what;
  }
}

TEST_F(PngTest, SameBytesEveryTimeAndNoTimeStamp) {
  FillPattern(0, 0);
  const std::string first = DrawPngBytes(0, 0);
  EXPECT_EQ(DrawPngBytes(0, 0), first);
  const DecodedPng png = DecodePng(first);
  EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  EXPECT_EQ(png.filters, std::vector<int>(360, kPngFilterNone));
}

TEST_F(PngTest, PicturesTheBmpCannotHoldAreNotWritten) {
  // The same limits as the BMP: no pixels, or a file size beyond 32 bits.
  for (int32_t border : {-176, -320, -2147483647 - 1, 18671, 2147483647}) {
    SetBorder(border);
    MemoryPictureSink sink;
    EXPECT_FALSE(DrawPngInto(0, 0, sink)) << border;
    EXPECT_EQ(sink.Bytes, "") << border;
  }
  // That no cave or level beyond the table is drawn, in either format, is checked by
  // PictureTest.CountsBeyondTheTableDrawOnlyTheTable.
}

TEST_F(PngTest, LargeFrameGoesOutInSeveralChunks) {
  FillPattern(0, 0);
  SetBorder(1500);  // 3640 x 3352 pixels
  const DecodedPng png = ExpectSamePixelsAsBmp(0, 0, "BorderWidth 1500");
  EXPECT_EQ(png.width, 3640u);
}

// Accepts the first limit bytes, then refuses.
class RefusingSink : public PictureSink {
 public:
  explicit RefusingSink(size_t limit) : limit_(limit) {}
  bool Write(const char*, size_t size) override {
    if (size > limit_) return false;
    limit_ -= size;
    return true;
  }

 private:
  size_t limit_;
};

TEST_F(PngTest, RefusedBytesFailThePicture) {
  FillPattern(0, 0);
  RefusingSink sink(0);
  EXPECT_FALSE(DrawPngInto(0, 0, sink));
  SetBorder(3000);  // more than one write
  RefusingSink later(100);
  EXPECT_FALSE(DrawPngInto(0, 0, later));
}

// The writer alone, on pictures of any width and number of colours.
TEST_F(PngTest, RunWritesPngFilesInOrderWithTheSameProgress) {
  settings_.PictureFormat = PictureFormat::kPng;
  settings_.ConvertAllLevels = true;
  game_->GameInfo.Caves = 3;
  game_->GameInfo.Levels = 2;
  for (int cave = 0; cave < 3; ++cave) {
    SetColors(cave);
    for (int level = 0; level < 2; ++level) FillPattern(cave, level);
  }
  OpenTestLog();
  ASSERT_EQ(WritePictures(files_), -1) << ConsoleText();
  EXPECT_EQ(ConsoleText(), "Creating pics of caves  1 2 3.\n");
  EXPECT_EQ(LogText(), "PNG pics created.\n");  // the format written, named
  const std::vector<std::string> names = {"demo_cave01_level1.png", "demo_cave01_level2.png",
                                          "demo_cave02_level1.png", "demo_cave02_level2.png",
                                          "demo_cave03_level1.png", "demo_cave03_level2.png"};
  std::vector<std::string> on_disk;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().extension() != ".log") on_disk.push_back(entry.path().filename().string());
  }
  std::sort(on_disk.begin(), on_disk.end());
  EXPECT_EQ(on_disk, names);
  const RunPlan plan = Plan();
  for (int cave = 0; cave < 3; ++cave) {
    for (int level = 0; level < 2; ++level) {
      const std::string name = plan.PictureFileName(cave, level);
      EXPECT_EQ(name, names[static_cast<size_t>(cave * 2 + level)]);
      // The file holds exactly the bytes that the picture draws to memory.
      EXPECT_TRUE(ReadFile(name) == DrawPngBytes(cave, level)) << name;
      const DecodedPng png = DecodePng(ReadFile(name));
      EXPECT_EQ(png.error, "") << name;
      EXPECT_TRUE(png.pixels == BmpPixels(Draw(cave, level))) << name;
    }
  }
}

TEST_F(PngTest, SameBytesWhateverTheNumberOfEncoderThreads) {
  settings_.PictureFormat = PictureFormat::kPng;
  settings_.ConvertAllLevels = true;
  game_->GameInfo.Caves = 6;
  game_->GameInfo.Levels = 5;
  for (int cave = 0; cave < 6; ++cave) {
    SetColors(cave);
    for (int level = 0; level < 5; ++level) FillPattern(cave, level);
  }
  // One thread, a few, and one per core of the machine; each run's files, in name order.
  const RunPlan plan = Plan();
  std::vector<std::vector<std::string>> runs;
  for (size_t limit : {size_t{1}, size_t{3}, PngEncoderCount()}) {
    RunFiles run_files;  // each a run of its own
    ASSERT_EQ(WritePictures(run_files, limit), -1) << limit << ConsoleText();
    std::vector<std::string> files;
    for (int cave = 0; cave < 6; ++cave) {
      for (int level = 0; level < 5; ++level) {
        files.push_back(ReadFile(plan.PictureFileName(cave, level)));
        ASSERT_FALSE(files.back().empty()) << limit;
      }
    }
    runs.push_back(files);
  }
  EXPECT_EQ(PngEncoderCount(), UsableProcessorCount());
  for (size_t run = 1; run < runs.size(); ++run) EXPECT_TRUE(runs[run] == runs[0]) << run;
  // Every picture is its own: a picture written in the place of another would show.
  for (int level = 1; level < 5; ++level) EXPECT_TRUE(runs[0][level] != runs[0][0]) << level;
}

TEST_F(PngTest, LevelLikeTheOneBeforeIsWrittenWithItsBytesAndEveryChangeShows) {
  // A level with the same cells as the level before it (the levels of a map cave) is not
  // encoded again; a level that differs in one cell, or a level of another cave, is.
  settings_.PictureFormat = PictureFormat::kPng;
  settings_.ConvertAllLevels = true;
  game_->GameInfo.Caves = 2;
  game_->GameInfo.Levels = 5;
  for (int cave = 0; cave < 2; ++cave) {
    SetColors(cave);
    FillPattern(cave, 0);
  }
  game_->CaveTable[1].ColorSet[2] = 0x123456;  // cave 2 differs in a colour only
  auto same_as = [&](int cave, int level, int from) {
    std::memcpy(game_->CaveCells[cave][level], game_->CaveCells[cave][from], sizeof(LevelGrid));
  };
  for (int level = 1; level < 5; ++level) same_as(0, level, 0);
  game_->CaveCells[0][2][7][9] =
      (game_->CaveCells[0][2][7][9] + 1) % kItemCount;     // one cell changed
  same_as(0, 3, 2);                                        // like the changed one
  game_->CaveCells[0][4][CaveHeight - 1][CaveWidth - 1] =  // the last cell changed
      (game_->CaveCells[0][4][CaveHeight - 1][CaveWidth - 1] + 1) % kItemCount;
  std::memcpy(game_->CaveCells[1][0], game_->CaveCells[0][4],
              sizeof(LevelGrid));  // like the one before
  for (int level = 1; level < 5; ++level) same_as(1, level, 0);
  const RunPlan plan = Plan();
  for (size_t limit : {size_t{1}, PngEncoderCount()}) {
    SCOPED_TRACE(limit);
    RunFiles run_files;  // each a run of its own
    ASSERT_EQ(WritePictures(run_files, limit), -1) << ConsoleText();
    std::vector<std::string> files;
    for (int cave = 0; cave < 2; ++cave) {
      for (int level = 0; level < 5; ++level) {
        const std::string file = ReadFile(plan.PictureFileName(cave, level));
        // Each file is the picture that its own level draws, pixel for pixel.
        EXPECT_TRUE(file == DrawPngBytes(cave, level)) << cave << "/" << level;
        const DecodedPng png = DecodePng(file);
        EXPECT_EQ(png.error, "");
        EXPECT_TRUE(png.pixels == BmpPixels(Draw(cave, level))) << cave << "/" << level;
        files.push_back(file);
      }
    }
    EXPECT_TRUE(files[1] == files[0]);
    EXPECT_TRUE(files[2] != files[1]);
    EXPECT_TRUE(files[3] == files[2]);
    EXPECT_TRUE(files[4] != files[3]);
    EXPECT_TRUE(files[5] != files[4]);  // the same cells in another cave's colours
    for (size_t i = 6; i < files.size(); ++i) EXPECT_TRUE(files[i] == files[5]) << i;
  }
}

TEST_F(PngTest, PictureThatCannotBeMadeEndsTheRunWithThoseBeforeItWritten) {
  settings_.PictureFormat = PictureFormat::kPng;
  settings_.ConvertAllLevels = true;
  game_->GameInfo.Caves = 8;
  game_->GameInfo.Levels = 5;
  std::filesystem::create_directory("demo_cave02_level3.png");  // in the way of the 8th
  EXPECT_EQ(WritePictures(files_, PngEncoderCount()), 11);
  EXPECT_EQ(ConsoleText().substr(0, ConsoleText().find("Error")), "Creating pics of caves  1");
  size_t pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    pictures += entry.path().extension() == ".png" && entry.is_regular_file();
  }
  EXPECT_EQ(pictures, 7u);  // the pictures ahead of it, encoded already, are not written
  EXPECT_TRUE(ReadFile("demo_cave02_level2.png") == DrawPngBytes(1, 1));
}

TEST_F(PngTest, PngWithoutPixelsIsError11BeforeAnyFile) {
  settings_.PictureFormat = PictureFormat::kPng;
  for (int32_t border : {-176, 18671}) {
    SetBorder(border);
    const Fault fault = FaultOf([&] { WriteCavePictures(Sources(), Plan(), files_, report_, 1); });
    EXPECT_EQ(Number(fault.Code), 11) << border;
    EXPECT_EQ(fault.Place.FaultFile, "demo_cave01.png") << border;
    EXPECT_FALSE(Exists("demo_cave01.png")) << border;
  }
  EXPECT_EQ(ErrorCodeOf([&] { WritePicture(0, 0, files_); }), 11);
}

TEST_F(PngTest, SinglePictureOfTheRunIsThePng) {
  settings_.PictureFormat = PictureFormat::kPng;
  FillPattern(0, 0);
  ASSERT_EQ(ErrorCodeOf([&] { WritePicture(0, 0, files_); }), -1);
  EXPECT_TRUE(ReadFile("demo_cave01.png") == DrawPngBytes(0, 0));
  EXPECT_FALSE(Exists("demo_cave01.bmp"));
}

}  // namespace
}  // namespace cavalith
