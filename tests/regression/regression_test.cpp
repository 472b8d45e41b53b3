// Inputs that once made a stage of the program fail, each kept as found and replayed through the
// same stage: the fuzz targets' findings and those of the hardening review. Each entry says what
// the fault was; the stage must now end as the program says it does.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "html/html_page.h"
#include "html/html_structure.h"
#include "picture/bmp_file.h"
#include "picture/cave_pixels.h"
#include "plan/run_plan.h"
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

// The item graphics of the stages that do not read their own: every item in slot digits.
ItemGraphicsTable PlainGraphics() {
  ItemGraphicsTable graphics;
  for (std::string& picture : graphics) {
    for (int pixel = 0; pixel < 256; ++pixel) picture += static_cast<char>('0' + pixel % 5);
  }
  return graphics;
}

class RegressionTest : public CavalithTest {
 protected:
  // Draws a picture to memory as the fuzz targets do, when it is small enough to hold.
  static void DrawToMemory(const Game& game, const SettingsRecord& settings,
                           const ItemGraphicsTable& graphics, int32_t cave, int32_t level) {
    const PictureLayout layout = PictureLayoutOf(settings);
    if (!layout.Fits || layout.FileSize > (int64_t{8} << 20)) return;
    auto rows = std::make_unique<CaveItemRows>();
    PrepareCaveItemRows(game.CaveTable[cave], graphics, settings.ColorModificationMode, *rows);
    BmpDrawer drawer;
    MemoryPictureSink sink;
    EXPECT_TRUE(
        drawer.DrawBmp(game.CaveCells[cave][level], *rows, layout, settings.BorderWidth, sink));
    EXPECT_EQ(static_cast<int64_t>(sink.Bytes.size()), layout.FileSize);
  }

  // Runs the stage of a finding with the settings given, reporting to sink and making its
  // outputs as files of the run.
  void RunStage(const Finding& f, SettingsRecord settings, MessageSink& sink, RunFiles& files) {
    ItemGraphicsTable graphics = PlainGraphics();
    switch (f.stage) {
      case Stage::kCaveFile: {
        WriteFile("game.bd", f.input);
        CaveFileReader reader(settings, sink);
        const std::unique_ptr<Game> game = reader.ReadCaveFile("game.bd");
        for (int32_t cave = 0; cave < std::min(game->GameInfo.Caves, MaxCaves); ++cave) {
          if (game->GameInfo.Levels > 0) DrawToMemory(*game, settings, graphics, cave, 0);
        }
        break;
      }
      case Stage::kPreferences: {
        WriteFile(kPreferencesFileName, f.input);
        settings = ReadPreferences(resources_, sink);
        CaveFileReader reader(settings, sink);
        reader.game().GameInfo.Levels = 1;
        reader.InitCave(0);
        DrawToMemory(reader.game(), settings, graphics, 0, 0);
        break;
      }
      case Stage::kItemGraphics: {
        WriteFile(settings.GraphicsFile, f.input);
        graphics = ReadItemGraphics(settings.GraphicsFile, resources_, sink);
        CaveFileReader reader(settings, sink);
        reader.game().GameInfo.Levels = 1;
        reader.InitCave(0);
        DrawToMemory(reader.game(), settings, graphics, 0, 0);
        break;
      }
      case Stage::kPage: {
        WriteFile("html_structure.txt", f.input);
        CaveFileReader reader(settings, sink);
        Game& game = reader.game();
        game.GameInfo.GameName = "Game";
        game.GameInfo.Levels = 1;
        game.GameInfo.Caves = 1;
        game.CavesRead = 1;
        reader.InitCave(0);
        const RunPlan plan = PlanRun("page.bd", game.GameInfo, settings);
        if (f.trap == PageTrap::kFullDisk) {
          ASSERT_TRUE(MakeSymlink("/dev/full", "page.html"));
        }
        const HtmlStructureRecord structure = ReadHtmlStructure(resources_, sink);
        WriteHtmlPage(game, settings, structure, plan, files, sink);
        break;
      }
    }
  }
};

TEST_F(RegressionTest, EveryFindingEndsAsItShould) {
  int number = 0;
  for (const Finding& f : kFindings) {
    SCOPED_TRACE(f.fault);
    if (!kPosixSystem && f.trap == PageTrap::kFullDisk) continue;  // no /dev/full
    // Each finding in a folder of its own, with a console, a sink and run files of its own, so
    // nothing of one reaches the next.
    const std::filesystem::path folder = dir_ / ("finding" + std::to_string(++number));
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    BufferConsole console;
    RunReport report(console);
    RunFiles files;
    SettingsRecord settings;
    if (!f.preferences.empty()) {
      WriteFile(kPreferencesFileName, f.preferences);
      ASSERT_EQ(ErrorCodeOf([&] { settings = ReadPreferences(resources_, report); }), -1);
    }
    // The error reported as the run reports it.
    EXPECT_EQ(ErrorCodeOf([&] {
                try {
                  RunStage(f, settings, report, files);
                } catch (const Fault& fault) {
                  report.ReportError(fault);
                  throw;
                }
              }),
              f.error);
    ASSERT_GE(console.Text.size(), f.console.size());
    EXPECT_EQ(console.Text.substr(console.Text.size() - f.console.size()), f.console);
    std::filesystem::current_path(dir_);
  }
}

}  // namespace
}  // namespace cavalith
