// Inputs that once made a stage of the program fail, each kept as found and replayed through the
// same stage: the fuzz targets' findings and those of the hardening review. Each entry says what
// the fault was; the stage must now end as the program says it does.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/messages.h"
#include "cavefile/cave_file.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/run_sequence.h"
#include "html/html_page.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

// The stage that read the input, with what the fuzz target does after it.
enum class Stage {
  kCaveFile,      // ReadCaveFile of game.bd, then level 0 of every cave drawn to memory
  kPreferences,   // ReadPreferences, then a picture of cave 0 drawn to memory
  kItemGraphics,  // ReadItemGraphics, then a picture of cave 0 drawn to memory
  kPage,          // WriteHtmlPage from html_structure.txt and a one-cave table
};

// A picture file whose name the page may be given instead of a real file.
enum class PageTrap { kNone, kFullDisk };

struct Finding {
  const char* fault;  // what went wrong, and how it showed
  Stage stage;
  std::string input;        // the bytes of the stage's input file
  std::string preferences;  // "preferences.txt", read first (empty: the defaults)
  PageTrap trap;
  int error;            // the error the stage ends with; -1: it runs to its end
  std::string console;  // the end of the console
};

const Finding kFindings[] = {
    {"Line-break lines were gathered in memory before the page was written: "
     "EmptyLinesAfterTitle=2147483647 took ten gigabytes and more, and ended in an "
     "out-of-memory crash instead of the page's error on a full disk",
     Stage::kPage, "# # # # # # # # #HTML-begin#head#Caves-begin#cave#Caves-end#tail#HTML-end#",
     "EmptyLinesAfterTitle=2147483647\n", PageTrap::kFullDisk, 24,
     "Writing HTML file... Error: Creation of HTML file failed!\nPress ENTER to exit.\n"},
};

class RegressionTest : public CavalithTest {
 protected:
  // Draws a picture to memory as the fuzz targets do, when it is small enough to hold.
  static void DrawToMemory(int32_t cave, int32_t level) {
    const PictureLayout layout = CurrentPictureLayout();
    if (!layout.Fits || layout.FileSize > (int64_t{8} << 20)) return;
    MemoryPictureSink sink;
    EXPECT_TRUE(DrawCavePicture(cave, level, sink));
    EXPECT_EQ(static_cast<int64_t>(sink.Bytes.size()), layout.FileSize);
  }

  void RunStage(const Finding& f) {
    switch (f.stage) {
      case Stage::kCaveFile:
        WriteFile("game.bd", f.input);
        InputFileName = "game.bd";
        DeriveBaseName();
        ReadCaveFile();
        for (int32_t cave = 0; cave < std::min(GameInfo.Caves, MaxCaves); ++cave) {
          if (GameInfo.Levels > 0) DrawToMemory(cave, 0);
        }
        break;
      case Stage::kPreferences:
        WriteFile(kPreferencesFileName, f.input);
        ReadPreferences();
        GameInfo.Levels = 1;
        InitCave(0);
        DrawToMemory(0, 0);
        break;
      case Stage::kItemGraphics:
        WriteFile(Settings.GraphicsFile, f.input);
        ReadItemGraphics();
        GameInfo.Levels = 1;
        InitCave(0);
        DrawToMemory(0, 0);
        break;
      case Stage::kPage:
        WriteFile("html_structure.txt", f.input);
        InputFileName = "page.bd";
        DeriveBaseName();
        GameInfo.GameName = "Game";
        GameInfo.Levels = 1;
        GameInfo.Caves = 1;
        CavesRead = 1;
        InitCave(0);
        CaveTable[0].PictureFileName[0] = CavePictureName(0, 0);
        if (f.trap == PageTrap::kFullDisk) {
          ASSERT_TRUE(MakeSymlink("/dev/full", "page.html"));
        }
        WriteHtmlPage();
        break;
    }
  }
};

TEST_F(RegressionTest, EveryFindingEndsAsItShould) {
  int number = 0;
  for (const Finding& f : kFindings) {
    SCOPED_TRACE(f.fault);
    if (!kPosixSystem && f.trap == PageTrap::kFullDisk) continue;  // no /dev/full
    // Each finding in a folder of its own, so no file of one reaches the next.
    const std::filesystem::path folder = dir_ / ("finding" + std::to_string(++number));
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    ResetProgramState();
    console_.clear();
    SetConsoleForTest(&console_, "");
    if (!f.preferences.empty()) {
      WriteFile(kPreferencesFileName, f.preferences);
      ASSERT_EQ(ErrorCodeOf([] { ReadPreferences(); }), -1);
    }
    EXPECT_EQ(ErrorCodeOf([&] { RunStage(f); }), f.error);
    ASSERT_GE(console_.size(), f.console.size());
    EXPECT_EQ(console_.substr(console_.size() - f.console.size()), f.console);
    ResetProgramState();
    std::filesystem::current_path(dir_);
  }
}

}  // namespace
}  // namespace cavalith
