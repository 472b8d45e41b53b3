// Cave pictures: BMP headers and sizes, pixels of frame and cells, the slot exchanges, the file
// names, the progress line and error 11.
#include "picture/cave_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/output_files.h"
#include "base/platform.h"
#include "base/run_budget.h"
#include "cavefile/cave_table.h"
#include "picture/picture_fixture.h"
#include "picture/picture_test_support.h"
#include "plan/run_plan.h"
#include "report/fault.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

TEST_F(PictureTest, HeadersForEachFrameWidth) {
  struct Case {
    int32_t border;
    uint32_t width, height, image_size, file_size;
  };
  const Case cases[] = {
      {4, 648, 360, 699840, 699894},   // the default: rows of 1944 bytes, no filling
      {0, 640, 352, 675840, 675894},   // no frame
      {5, 650, 362, 706624, 706678},   // rows of 1950 bytes and 2 filling bytes
      {-2, 636, 348, 663984, 664038},  // cells cut on every side
      {-175, 290, 2, 1744, 1798},      // rows of 870 bytes and 2 filling bytes
  };
  for (const Case& c : cases) {
    SetBorder(c.border);
    const std::string bmp = Draw(0, 0);
    ASSERT_GE(bmp.size(), 54u) << c.border;
    EXPECT_EQ(bmp.substr(0, 2), "BM") << c.border;
    EXPECT_EQ(U32At(bmp, 2), c.file_size) << c.border;
    EXPECT_EQ(U32At(bmp, 6), 0u) << c.border;  // both reserved fields
    EXPECT_EQ(U32At(bmp, 10), 54u) << c.border;
    EXPECT_EQ(U32At(bmp, 14), 40u) << c.border;
    EXPECT_EQ(U32At(bmp, 18), c.width) << c.border;
    EXPECT_EQ(U32At(bmp, 22), c.height) << c.border;
    EXPECT_EQ(U16At(bmp, 26), 1u) << c.border;
    EXPECT_EQ(U16At(bmp, 28), 24u) << c.border;
    EXPECT_EQ(U32At(bmp, 30), 0u) << c.border;
    EXPECT_EQ(U32At(bmp, 34), c.image_size) << c.border;
    EXPECT_EQ(U32At(bmp, 38), 3780u) << c.border;
    EXPECT_EQ(U32At(bmp, 42), 3780u) << c.border;
    EXPECT_EQ(U32At(bmp, 46), 0u) << c.border;
    EXPECT_EQ(U32At(bmp, 50), 0u) << c.border;
    EXPECT_EQ(bmp.size(), c.file_size) << c.border;
  }
}

TEST_F(PictureTest, PictureWithoutPixelsIsNotDrawn) {
  for (int32_t border : {-176, -320, -2147483647 - 1}) {  // no rows; no columns either
    SetBorder(border);
    EXPECT_FALSE(PictureLayoutOf(settings_).Fits) << border;
    MemoryPictureSink sink;
    EXPECT_FALSE(DrawInto(0, 0, sink)) << border;
    EXPECT_EQ(sink.Bytes, "") << border;
  }
}

TEST_F(PictureTest, LayoutAtTheLimitsOfTheSizeField) {
  struct Case {
    int32_t border;
    bool fits;
    int64_t file_size;
  };
  const Case cases[] = {
      {18670, true, 4294626534},  // 37980 x 37692, the largest frame that fits 32 bits
      {18671, false, 0},          // 4295155966 bytes would not fit
      {1000000000, false, 0},
      {2147483647, false, 0},  // row size x height is beyond even 64 bits
      {-175, true, 1798},      // two rows, the smallest picture
      {-176, false, 0},        // no rows
  };
  for (const Case& c : cases) {
    SetBorder(c.border);
    const PictureLayout layout = PictureLayoutOf(settings_);
    EXPECT_EQ(layout.Fits, c.fits) << c.border;
    if (c.fits) {
      EXPECT_EQ(layout.FileSize, c.file_size) << c.border;
    }
  }
}

// Keeps the headers and the bytes at chosen offsets of a picture too large to hold in memory.
class SamplingSink : public PictureSink {
 public:
  explicit SamplingSink(std::vector<uint64_t> offsets) : offsets_(std::move(offsets)) {
    samples_.resize(offsets_.size());
  }
  bool Write(const char* data, size_t size) override {
    for (size_t i = 0; i < size && head_.size() < 54; ++i) head_ += data[i];
    for (size_t k = 0; k < offsets_.size(); ++k) {
      for (uint64_t at = offsets_[k]; at < offsets_[k] + 3; ++at) {
        if (at >= total_ && at < total_ + size) samples_[k] += data[at - total_];
      }
    }
    total_ += size;
    return true;
  }
  std::string head_;
  std::vector<std::string> samples_;
  uint64_t total_ = 0;

 private:
  std::vector<uint64_t> offsets_;
};

TEST_F(PictureTest, LargestPictureThatFitsIsWrittenInFull) {
  for (int item = 0; item < kItemCount; ++item) graphics_[item] = PlainPicture('1');
  graphics_[Boulder][0] = '3';
  game_->CaveCells[0][0][0][0] = Boulder;
  const int64_t border = 18670, width = 37980, height = 37692, row_size = 113940;
  SetBorder(static_cast<int32_t>(border));
  auto offset = [&](int64_t x, int64_t y) {
    return static_cast<uint64_t>(54 + (height - 1 - y) * row_size + x * 3);
  };
  SamplingSink sink({offset(0, 0), offset(border, border), offset(border + 1, border),
                     offset(width - 1, height - 1)});
  ASSERT_TRUE(DrawInto(0, 0, sink));
  EXPECT_EQ(sink.total_, 4294626534u);
  EXPECT_EQ(U32At(sink.head_, 2), 4294626534u);
  EXPECT_EQ(U32At(sink.head_, 18), width);
  EXPECT_EQ(U32At(sink.head_, 22), height);
  EXPECT_EQ(U32At(sink.head_, 34), 4294626480u);
  EXPECT_EQ(sink.samples_[0], Bgr(kFrameColor));
  EXPECT_EQ(sink.samples_[1], Bgr(kGreen));
  EXPECT_EQ(sink.samples_[2], Bgr(kBackColor));
  EXPECT_EQ(sink.samples_[3], Bgr(kFrameColor));
}

TEST_F(PictureTest, PixelsFollowTheRuleForEveryFrameWidth) {
  FillPattern(0, 0);
  for (int32_t border : {4, 0, 1, 5, 7, -1, -2, -17, -174, -175, 300}) {
    SetBorder(border);
    const std::string bmp = Draw(0, 0);
    ASSERT_GE(bmp.size(), 54u) << border;
    EXPECT_TRUE(bmp.substr(54) == ReferencePixels(0, 0)) << "BorderWidth " << border;
  }
}

TEST_F(PictureTest, FrameAndChosenCellPixels) {
  for (int item = 0; item < kItemCount; ++item) graphics_[item] = PlainPicture('1');
  graphics_[Boulder][0 * 16 + 1] = '2';    // top row, second pixel
  graphics_[Diamond][15 * 16 + 14] = '4';  // bottom row, second pixel from the right
  graphics_[Wall][3 * 16 + 0] = '3';
  game_->CaveCells[0][0][0][0] = Boulder;    // top left cell
  game_->CaveCells[0][0][21][39] = Diamond;  // bottom right cell
  game_->CaveCells[0][0][2][5] = Wall;
  const std::string bmp = Draw(0, 0);
  struct Case {
    int64_t x, y;
    Rgb color;
  };
  const Case cases[] = {
      {0, 0, kFrameColor},    {647, 359, kFrameColor},
      {3, 100, kFrameColor},  {644, 100, kFrameColor},
      {100, 3, kFrameColor},  {100, 356, kFrameColor},
      {4, 4, kBackColor},     {5, 4, kRed},
      {6, 4, kBackColor},     {5, 5, kBackColor},
      {642, 355, kBlue},      {643, 355, kBackColor},
      {642, 354, kBackColor}, {84, 39, kGreen},
      {643, 4, kBackColor},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelAt(bmp, c.x, c.y), Bgr(c.color)) << "x " << c.x << " y " << c.y;
  }
  // The first bytes of the pixel rows are the bottom left pixel, the last the top right.
  EXPECT_EQ(bmp.substr(54, 3), Bgr(kFrameColor));
}

TEST_F(PictureTest, NegativeFrameCutsTheOuterCells) {
  for (int item = 0; item < kItemCount; ++item) graphics_[item] = PlainPicture('1');
  graphics_[Boulder][2 * 16 + 2] = '2';
  graphics_[Diamond][13 * 16 + 13] = '4';
  game_->CaveCells[0][0][0][0] = Boulder;
  game_->CaveCells[0][0][21][39] = Diamond;
  SetBorder(-2);
  const std::string bmp = Draw(0, 0);
  EXPECT_EQ(PixelAt(bmp, 0, 0), Bgr(kRed));  // pixel (2, 2) of the top left cell
  EXPECT_EQ(PixelAt(bmp, 1, 0), Bgr(kBackColor));
  EXPECT_EQ(PixelAt(bmp, 635, 347), Bgr(kBlue));  // pixel (13, 13) of the bottom right cell
}

TEST_F(PictureTest, LevelAndCaveChooseTheirOwnCellsAndColours) {
  game_->GameInfo.Levels = 3;
  game_->GameInfo.Caves = 3;
  for (int cave = 0; cave < 3; ++cave) {
    for (int level = 0; level < 3; ++level) FillPattern(cave, level);
  }
  SetColors(2);
  game_->CaveTable[2].ColorSet[3] = 0x778899;
  for (int cave : {0, 2}) {
    for (int level : {0, 2}) {
      EXPECT_TRUE(Draw(cave, level).substr(54) == ReferencePixels(cave, level))
          << "cave " << cave << " level " << level;
    }
  }
  EXPECT_NE(Draw(2, 1), Draw(2, 2));
}

TEST_F(PictureTest, PictureDrawnAgainShowsEveryChangeSinceTheLastOne) {
  // A picture the same as the last one drawn is written from the bytes kept; every change of
  // what a picture is drawn from must still show.
  game_->GameInfo.Levels = 2;
  FillPattern(0, 0);
  FillPattern(0, 1);
  LevelGrid& cells = game_->CaveCells[0][1];
  std::memcpy(cells, game_->CaveCells[0][0], sizeof(LevelGrid));
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"one cell", [&] { cells[10][20] = (cells[10][20] + 1) % kItemCount; }},
      {"one colour", [&] { game_->CaveTable[0].ColorSet[2] = 0x123456; }},
      {"a slot exchange",
       [&] {
         settings_.ColorModificationMode = 2;
         game_->CaveTable[0].HasAmoeba = true;
       }},
      {"an item picture",
       [&] {
         char& pixel = graphics_[cells[5][5]][17];
         pixel = static_cast<char>('0' + (pixel - '0' + 1) % kColorSlots);
       }},
      {"the picture size", [&] { SetBorder(6); }},
  };
  for (const Change& change : changes) {
    const std::string before = Draw(0, 1);
    change.apply();
    const std::string after = Draw(0, 1);
    EXPECT_TRUE(after.substr(54) == ReferencePixels(0, 1)) << change.what;
    EXPECT_EQ(after == before, std::string(change.what) == "nothing") << change.what;
  }
  SetBorder(4);
  std::memcpy(game_->CaveCells[0][1], game_->CaveCells[0][0], sizeof(LevelGrid));
  EXPECT_TRUE(Draw(0, 0) == Draw(0, 1));
  EXPECT_TRUE(Draw(0, 1).substr(54) == ReferencePixels(0, 1));
}

TEST_F(PictureTest, CaveNeverReadIsBlackAllOver) {
  game_->GameInfo.Caves = 2;  // cave 1 keeps its program-start state
  const std::string bmp = Draw(1, 0);
  EXPECT_EQ(bmp.substr(54), std::string(699840, '\0'));
}

TEST_F(PictureTest, RowCharacterOtherThanASlotIsDrawnInSlot0) {
  graphics_[Inbox] = PlainPicture('1');
  graphics_[Inbox][0] = '5';
  graphics_[Inbox][1] = 'x';
  graphics_[Inbox][2] = '\xff';
  const std::string bmp = Draw(0, 0);
  EXPECT_EQ(PixelAt(bmp, 4, 4), Bgr(kFrameColor));
  EXPECT_EQ(PixelAt(bmp, 5, 4), Bgr(kFrameColor));
  EXPECT_EQ(PixelAt(bmp, 6, 4), Bgr(kFrameColor));
  EXPECT_EQ(PixelAt(bmp, 7, 4), Bgr(kBackColor));
}

TEST_F(PictureTest, CellCodeOutsideTheItemsIsDrawnInSlot0) {
  for (int item = 0; item < kItemCount; ++item) graphics_[item] = PlainPicture('1');
  game_->CaveCells[0][0][0][0] = 16;
  game_->CaveCells[0][0][0][1] = -1;
  const std::string bmp = Draw(0, 0);
  EXPECT_EQ(PixelAt(bmp, 4, 4), Bgr(kFrameColor));
  EXPECT_EQ(PixelAt(bmp, 20, 4), Bgr(kFrameColor));
  EXPECT_EQ(PixelAt(bmp, 36, 4), Bgr(kBackColor));
}

// The two exchanges, as maps of slots 0..4.
constexpr int32_t kUnchanged[5] = {0, 1, 2, 3, 4};
constexpr int32_t kDirtExchanged[5] = {0, 1, 3, 2, 4};
constexpr int32_t kAmoebaSlimeExchanged[5] = {0, 1, 4, 3, 2};

TEST_F(PictureTest, ModifyColorSlotForEveryModeAndFlag) {
  struct Case {
    int32_t mode;
    bool amoeba, slime;
    bool dirt_exchanged, amoeba_slime_exchanged;
  };
  const Case cases[] = {
      {1, false, false, false, false}, {1, true, true, false, false},
      {2, false, false, false, true},  {2, true, false, true, true},
      {2, false, true, false, true},   {2, true, true, true, true},
      {3, false, false, false, true},  {3, true, false, true, true},
      {3, false, true, true, true},    {3, true, true, true, true},
      {4, false, false, false, false}, {4, true, false, true, false},
      {4, false, true, false, false},  {4, true, true, true, false},
      {5, false, false, false, false}, {5, true, false, true, false},
      {5, false, true, true, false},   {5, true, true, true, false},
  };
  for (const Case& c : cases) {
    CaveRecord& cave = game_->CaveTable[7];
    cave.HasAmoeba = c.amoeba;
    cave.HasSlime = c.slime;
    const int32_t* dirt = c.dirt_exchanged ? kDirtExchanged : kUnchanged;
    const int32_t* blob = c.amoeba_slime_exchanged ? kAmoebaSlimeExchanged : kUnchanged;
    for (int32_t slot = 0; slot < 5; ++slot) {
      const std::string what = "mode " + std::to_string(c.mode) + " amoeba " +
                               std::to_string(c.amoeba) + " slime " + std::to_string(c.slime) +
                               " slot " + std::to_string(slot);
      EXPECT_EQ(ModifyColorSlot(slot, Dirt, cave, c.mode), dirt[slot]) << what;
      EXPECT_EQ(ModifyColorSlot(slot, Amoeba, cave, c.mode), blob[slot]) << what;
      EXPECT_EQ(ModifyColorSlot(slot, Slime, cave, c.mode), blob[slot]) << what;
      for (ItemCode other : {Inbox, SteelWall, Space, Boulder, Wall, RockfordDoll}) {
        EXPECT_EQ(ModifyColorSlot(slot, other, cave, c.mode), slot) << what << " item " << other;
      }
    }
    // Another cave's flags do not count.
    EXPECT_EQ(ModifyColorSlot(2, Dirt, game_->CaveTable[8], c.mode), 2);
  }
}

TEST_F(PictureTest, ExchangedSlotsPaintDirtAmoebaAndSlimeInEveryLevel) {
  // Dirt, amoeba and slime pictures each show slots 2, 3 and 4 in their first three pixels.
  for (int item = 0; item < kItemCount; ++item) graphics_[item] = PlainPicture('1');
  for (ItemCode item : {Dirt, Amoeba, Slime, Boulder}) graphics_[item].replace(0, 3, "234");
  game_->GameInfo.Levels = 2;
  for (int level = 0; level < 2; ++level) {
    game_->CaveCells[0][level][0][0] = Dirt;
    game_->CaveCells[0][level][0][1] = Amoeba;
    game_->CaveCells[0][level][0][2] = Slime;
    game_->CaveCells[0][level][0][3] = Boulder;
  }
  struct Case {
    int32_t mode;
    bool amoeba, slime;
    Rgb dirt[3], blob[3];
  };
  const Rgb plain[3] = {kRed, kGreen, kBlue};
  const Case cases[] = {
      {1, true, true, {kRed, kGreen, kBlue}, {kRed, kGreen, kBlue}},
      {2, true, false, {kGreen, kRed, kBlue}, {kBlue, kGreen, kRed}},
      {2, false, true, {kRed, kGreen, kBlue}, {kBlue, kGreen, kRed}},
      {3, false, true, {kGreen, kRed, kBlue}, {kBlue, kGreen, kRed}},
      {3, false, false, {kRed, kGreen, kBlue}, {kBlue, kGreen, kRed}},
      {4, true, false, {kGreen, kRed, kBlue}, {kRed, kGreen, kBlue}},
      {4, false, true, {kRed, kGreen, kBlue}, {kRed, kGreen, kBlue}},
      {5, false, true, {kGreen, kRed, kBlue}, {kRed, kGreen, kBlue}},
  };
  for (const Case& c : cases) {
    settings_.ColorModificationMode = c.mode;
    game_->CaveTable[0].HasAmoeba = c.amoeba;
    game_->CaveTable[0].HasSlime = c.slime;
    for (int level = 0; level < 2; ++level) {
      const std::string bmp = Draw(0, level);
      for (int i = 0; i < 3; ++i) {
        const std::string what = "mode " + std::to_string(c.mode) + " amoeba " +
                                 std::to_string(c.amoeba) + " slime " + std::to_string(c.slime) +
                                 " level " + std::to_string(level) + " pixel " + std::to_string(i);
        EXPECT_EQ(PixelAt(bmp, 4 + i, 4), Bgr(c.dirt[i])) << what;
        EXPECT_EQ(PixelAt(bmp, 20 + i, 4), Bgr(c.blob[i])) << what;
        EXPECT_EQ(PixelAt(bmp, 36 + i, 4), Bgr(c.blob[i])) << what;
        EXPECT_EQ(PixelAt(bmp, 52 + i, 4), Bgr(plain[i])) << what;
      }
      EXPECT_EQ(PixelAt(bmp, 0, 0), Bgr(kFrameColor));
    }
  }
}

TEST_F(PictureTest, FileNamesProgressAndLog) {
  struct Case {
    const char* what;
    int32_t levels, caves;
    bool all_levels;
    std::vector<std::string> files;  // in the order written
    const char* progress;
  };
  const Case cases[] = {
      {"one level", 1, 2, false, {"demo_cave01.bmp", "demo_cave02.bmp"}, " 1 2"},
      {"one level, all levels on", 1, 1, true, {"demo_cave01.bmp"}, " 1"},
      {"five levels, first only",
       5,
       2,
       false,
       {"demo_cave01_level1.bmp", "demo_cave02_level1.bmp"},
       " 1 2"},
      {"two levels, all of them",
       2,
       2,
       true,
       {"demo_cave01_level1.bmp", "demo_cave01_level2.bmp", "demo_cave02_level1.bmp",
        "demo_cave02_level2.bmp"},
       " 1 2"},
      {"five levels, all of them",
       5,
       1,
       true,
       {"demo_cave01_level1.bmp", "demo_cave01_level2.bmp", "demo_cave01_level3.bmp",
        "demo_cave01_level4.bmp", "demo_cave01_level5.bmp"},
       " 1"},
      {"no levels", 0, 3, true, {}, " 1 2 3"},
      {"no caves", 2, 0, true, {}, ""},
      {"negative counts", -1, -4, true, {}, ""},
  };
  for (const Case& c : cases) {
    report_.CloseLog();  // an open file cannot be removed everywhere
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
    game_ = std::make_unique<Game>();
    game_->GameInfo.Levels = c.levels;
    game_->GameInfo.Caves = c.caves;
    settings_.ConvertAllLevels = c.all_levels;
    console_.Text.clear();
    OpenTestLog();
    RunFiles files;  // each case a run of its own
    ASSERT_EQ(WritePictures(files), -1) << c.what << ConsoleText();
    EXPECT_EQ(ConsoleText(), std::string("Creating pics of caves ") + c.progress + ".\n") << c.what;
    EXPECT_EQ(LogText(), "BMP pics created.\n") << c.what;
    std::vector<std::string> written;
    for (const RunPlan::Picture& picture : Plan().Pictures) {
      written.push_back(picture.FileName);
      EXPECT_EQ(ReadFile(picture.FileName).size(), 699894u) << c.what << " " << picture.FileName;
    }
    EXPECT_EQ(written, c.files) << c.what;
    size_t on_disk = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      on_disk += entry.path().extension() == ".bmp";
    }
    EXPECT_EQ(on_disk, c.files.size()) << c.what;
  }
}

TEST_F(PictureTest, BaseNameWithFolderAndEmptyBaseName) {
  std::filesystem::create_directories("pics/out");
  input_file_ = "pics/out/game.bd";
  WritePicture(0, 0, files_);
  EXPECT_TRUE(Exists("pics/out/game_cave01.bmp"));
  EXPECT_EQ(Plan().PictureFileName(0, 0), "pics/out/game_cave01.bmp");
  input_file_ = "";
  WritePicture(0, 0, files_);
  EXPECT_TRUE(Exists("_cave01.bmp"));
}

TEST_F(PictureTest, WriteCavePictureWritesTheDrawnBytes) {
  FillPattern(0, 0);
  SetBorder(5);
  WritePicture(0, 0, files_);
  EXPECT_TRUE(ReadFile("demo_cave01.bmp") == Draw(0, 0));
}

TEST_F(PictureTest, ExistingPictureIsReplacedInFull) {
  WriteFile("demo_cave01.bmp", std::string(2000000, 'x'));
  SetBorder(0);
  WritePicture(0, 0, files_);
  EXPECT_EQ(ReadFile("demo_cave01.bmp").size(), 675894u);
}

TEST_F(PictureTest, MissingFolderInTheBaseNameIsError11) {
  input_file_ = "no such folder/demo.bd";
  game_->GameInfo.Caves = 2;
  OpenTestLog();
  const std::optional<Fault> fault =
      Reported([&] { WriteCavePictures(Sources(), Plan(), files_, report_, 1); });
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(Number(fault->Code), 11);
  EXPECT_EQ(ConsoleText(),
            "Creating pics of caves Error: Creation of BMP pic failed!\nPress ENTER to exit.\n");
  EXPECT_EQ(LogText(), "Error: Creation of BMP pic failed!\n");
  EXPECT_EQ(fault->Place.FaultFile, "no such folder/demo_cave01.bmp");
}

TEST_F(PictureTest, FailingWriteIsError11AndNoSuccessLine) {
  // A full disk: /dev/full takes the file's creation but refuses every write.
  SKIP_WITHOUT_POSIX();
  game_->GameInfo.Caves = 2;
  ASSERT_TRUE(MakeSymlink("/dev/full", "demo_cave02.bmp"));
  for (int32_t border : {4, -175}) {  // a whole picture, and the smallest one
    RunFiles files;                   // each as a run of its own
    SetBorder(border);
    console_.Text.clear();
    OpenTestLog();
    EXPECT_EQ(WritePictures(files), 11) << border;
    EXPECT_EQ(ConsoleText(),
              "Creating pics of caves  1Error: Creation of BMP pic failed!\nPress ENTER to exit.\n")
        << border;
    EXPECT_EQ(LogText(), "Error: Creation of BMP pic failed!\n") << border;
    EXPECT_TRUE(Exists("demo_cave01.bmp")) << border;  // the pictures before it stay
  }
}

TEST_F(PictureTest, PictureWithoutPixelsOrTooLargeIsError11BeforeTheFileIsCreated) {
  for (int32_t border : {-176, -320, 18671, 2000000000, 2147483647}) {
    SetBorder(border);
    EXPECT_EQ(ErrorCodeOf([&] { WritePicture(0, 0, files_); }), 11) << border;
    EXPECT_FALSE(Exists("demo_cave01.bmp")) << border;
    MemoryPictureSink sink;
    EXPECT_FALSE(DrawInto(0, 0, sink)) << border;
  }
}

TEST_F(PictureTest, PictureNamedAsAnInputFileIsError11AndLeavesItAlone) {
  // The run's input files, as the run names them.
  files_.AddInput(kPreferencesFileName);

  // A cave file named "" gives an empty base name, so the first picture's name is
  // "_cave01.bmp": here the cave file itself, given as "./_cave01.bmp".
  WriteFile("_cave01.bmp", "cave file\n");
  files_.AddInput("./_cave01.bmp");
  input_file_ = "";
  EXPECT_EQ(WritePictures(files_), 11);
  EXPECT_EQ(ReadFile("_cave01.bmp"), "cave file\n");

  // The graphics file in a folder of the base name.
  std::filesystem::create_directories("art");
  WriteFile("art/demo_cave01.bmp", "graphics\n");
  settings_.GraphicsFile = "art/demo_cave01.bmp";
  files_.AddInput(settings_.GraphicsFile);
  input_file_ = "art/demo.bd";
  files_.AddInput(input_file_);
  EXPECT_EQ(WritePictures(files_), 11);
  EXPECT_EQ(ReadFile("art/demo_cave01.bmp"), "graphics\n");

  // A link under the picture's name to the preferences: the same file.
  WriteFile("preferences.txt", "BorderWidth=4\n");
  ASSERT_TRUE(kPosixSystem ? MakeSymlink("preferences.txt", "demo_cave01.bmp")
                           : MakeHardLink("preferences.txt", "demo_cave01.bmp"));
  input_file_ = "demo.bd";
  files_.AddInput(input_file_);
  EXPECT_EQ(WritePictures(files_), 11);
  EXPECT_EQ(ReadFile("preferences.txt"), "BorderWidth=4\n");
}

TEST_F(PictureTest, CountsBeyondTheTableDrawOnlyTheTable) {
  // Caves and levels beyond the table get no picture, in either format: no index reaches past
  // it (the spare record after the 60th cave is not drawn either).
  game_->GameInfo.Caves = MaxCaves + 2;
  game_->GameInfo.Levels = MaxLevels + 2;
  settings_.ConvertAllLevels = true;
  SetBorder(-175);  // the smallest pictures
  FillPattern(kScratchCave, 0);
  std::string progress = "Creating pics of caves ";
  for (int cave = 1; cave <= MaxCaves; ++cave) progress.append(" ").append(std::to_string(cave));
  progress += ".\n";
  for (const PictureFormat kind : {PictureFormat::kBmp, PictureFormat::kPng}) {
    settings_.PictureFormat = kind;
    const std::string format(PictureFormatWord(kind));
    RunFiles files;  // each format a run of its own
    console_.Text.clear();
    ASSERT_EQ(WritePictures(files, 3), -1) << format << ConsoleText();
    EXPECT_EQ(ConsoleText(), progress) << format;
    const std::set<std::string> names = Names();
    size_t pictures = 0;
    for (const std::string& name : names) {
      pictures += std::filesystem::path(name).extension() == std::string(".") + format;
    }
    EXPECT_EQ(pictures, size_t{MaxCaves * MaxLevels}) << format;
    const std::string last = std::string("demo_cave60_level5.") + format;
    EXPECT_EQ(names.count(last), 1u) << last;
    EXPECT_EQ(names.count(std::string("demo_cave61_level1.") + format), 0u) << format;
    EXPECT_EQ(names.count(std::string("demo_cave01_level6.") + format), 0u) << format;
  }
}

// The BMPs of a run drawn and written side by side, on writer threads, are the files of the run
// that writes them one after the other: the same bytes, progress and log, also when a picture
// fails, where the run ends at the same picture with those before it in place, those after it
// as they were and nothing of the writers left. A cave whose levels have the same cells, and
// caves of their own colours, show that each picture is drawn from its own cave.
TEST_F(PictureTest, PicturesWrittenSideBySideAreThoseWrittenOneAfterTheOther) {
  constexpr int kCaves = 6;
  constexpr int kLevels = 3;
  game_->GameInfo.Caves = kCaves;
  game_->GameInfo.Levels = kLevels;
  settings_.ConvertAllLevels = true;
  for (int cave = 0; cave < kCaves; ++cave) {
    for (int slot = 0; slot < kColorSlots; ++slot) {
      game_->CaveTable[cave].ColorSet[slot] = kColors[(slot + cave) % kColorSlots];
    }
    for (int level = 0; level < kLevels; ++level) FillPattern(cave, cave == 1 ? 0 : level);
  }
  struct Case {
    const char* what;
    std::function<void(RunFiles&)> arrange;  // in the emptied folder of old pictures
    int fails_at;                            // the picture of the plan that fails, or -1
  };
  const Case cases[] = {
      {"all written", [](RunFiles&) {}, -1},
      {"a folder at a name",
       [](RunFiles&) {
         std::filesystem::remove("demo_cave04_level2.bmp");
         std::filesystem::create_directory("demo_cave04_level2.bmp");
       },
       10},
      {"a name that is an input", [](RunFiles& files) { files.AddInput("demo_cave05_level1.bmp"); },
       12},
      // A device, left to its turn by the writers: a full disk.
      {"a link to a full device",
       [](RunFiles&) {
         std::filesystem::remove("demo_cave03_level2.bmp");
         if (kPosixSystem) {
           ASSERT_TRUE(MakeSymlink("/dev/full", "demo_cave03_level2.bmp"));
         }
       },
       kPosixSystem ? 7 : -1},
  };
  // The bytes of every picture of the plan; "(none)" where no file is.
  const auto PictureBytes = [this] {
    std::vector<std::string> bytes;
    for (const RunPlan::Picture& picture : Plan().Pictures) {
      bytes.push_back(std::filesystem::is_regular_file(picture.FileName)
                          ? ReadFile(picture.FileName)
                          : "(none)");
    }
    return bytes;
  };
  struct Result {
    int error;
    std::string console, log;
    std::set<std::string> names;
    std::vector<std::string> bytes;  // of every picture of the plan
  };
  for (const Case& c : cases) {
    std::optional<Result> alone;
    for (const size_t threads : {1, 2, 8}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      report_.CloseLog();
      for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::remove_all(entry.path());
      }
      for (const RunPlan::Picture& picture : Plan().Pictures) WriteFile(picture.FileName, "old");
      RunFiles files;  // each a run of its own
      c.arrange(files);
      const std::vector<std::string> earlier = PictureBytes();
      console_.Text.clear();
      OpenTestLog();
      Result result{WritePictures(files, threads), ConsoleText(), "", {}, {}};
      report_.CloseLog();
      result.log = LogText();
      result.names = Names();
      result.bytes = PictureBytes();
      EXPECT_EQ(result.error, c.fails_at < 0 ? -1 : 11);
      if (!alone) {
        // One after the other: the pictures before the failing one new, the rest as they were.
        for (size_t i = 0; i < result.bytes.size(); ++i) {
          const bool before = c.fails_at < 0 || i < static_cast<size_t>(c.fails_at);
          if (before) {
            EXPECT_EQ(result.bytes[i].size(), 699894u) << i;
          } else {
            EXPECT_EQ(result.bytes[i], earlier[i]) << i;
          }
        }
        alone = result;
        continue;
      }
      EXPECT_EQ(result.console, alone->console);
      EXPECT_EQ(result.log, alone->log);
      EXPECT_EQ(result.names, alone->names);
      EXPECT_TRUE(result.bytes == alone->bytes);
    }
  }
}

// A new file that the system refuses (the platform made to fail at the fourth): made in its
// turn, on one thread, it ends the run with error 11 at that picture, those before it in place;
// made ahead on writer threads, it is made again in its turn, and every picture is whole. The
// same in both formats, whatever the machine's processors.
TEST_F(PictureTest, NewFileThatTheSystemRefusesEndsTheRunOrIsMadeAgainInItsTurn) {
  game_->GameInfo.Caves = 4;
  game_->GameInfo.Levels = 2;
  settings_.ConvertAllLevels = true;
  for (int cave = 0; cave < 4; ++cave) {
    for (int level = 0; level < 2; ++level) FillPattern(cave, level);
  }
  for (const PictureFormat format : {PictureFormat::kBmp, PictureFormat::kPng}) {
    settings_.PictureFormat = format;
    for (const NewFileFault fault :
         {NewFileFault::kNoCleanupSlot, NewFileFault::kNoSpace, NewFileFault::kTooManyFiles}) {
      for (const size_t threads : {1, 8}) {
        SCOPED_TRACE(std::string(PictureFormatWord(format)) + ", fault " +
                     std::to_string(static_cast<int>(fault)) + ", threads " +
                     std::to_string(threads));
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
          std::filesystem::remove_all(entry.path());
        }
        RunFiles files(LimitsFor(threads + 1));
        PlatformFaults faults;
        faults.Fault = fault;
        faults.FaultAt = 4;
        SetPlatformFaults(faults);
        const int error = WritePictures(files, threads);
        SetPlatformFaults(PlatformFaults());
        const std::vector<RunPlan::Picture>& pictures = Plan().Pictures;
        // Made in its turn only where the picture loop writes them; PNGs are always.
        const bool in_turn = threads == 1 || format == PictureFormat::kPng;
        EXPECT_EQ(error, in_turn ? 11 : -1) << ConsoleText();
        for (size_t i = 0; i < pictures.size(); ++i) {
          const bool made = !in_turn || i < 3;
          EXPECT_EQ(std::filesystem::is_regular_file(pictures[i].FileName), made) << i;
        }
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
          EXPECT_EQ(entry.path().extension(), format == PictureFormat::kPng ? ".png" : ".bmp")
              << entry.path();
        }
        console_.Text.clear();
      }
    }
  }
}

}  // namespace
}  // namespace cavalith
