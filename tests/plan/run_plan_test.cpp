// The run plan: the stem of the output names, the pictures' names and order, the page's name and
// every output of a run, from the cave file's name, the game and the settings.
#include "plan/run_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cavefile/cave_table.h"

namespace cavalith {
namespace {

// An output name at its place among the run's outputs (the pictures in order, then the page).
struct OutputAt {
  size_t index;
  const char* name;
};

// The picture name the plan gives a cave and level, both from 0; "" for a level with none.
struct NameOf {
  int32_t cave, level;
  const char* name;
};

struct Case {
  const char* input;
  int32_t levels = 1;
  int32_t caves = 1;
  bool all_levels = false;
  const char* format = "bmp";
  bool make_html = true;
  const char* base = "";
  size_t outputs = 0;  // how many there are
  std::vector<OutputAt> at = {};
  std::vector<NameOf> names = {};
};

TEST(RunPlanTest, NamesAndOrderOfEveryOutput) {
  const Case cases[] = {
      // The stem: the cave file's name up to the first "." of its file-name part, the folder
      // part kept whole.
      {.input = "levels.bd",
       .base = "levels",
       .outputs = 2,
       .at = {{0, "levels_cave01.bmp"}, {1, "levels.html"}}},
      {.input = "caves/levels.bd",
       .base = "caves/levels",
       .outputs = 2,
       .at = {{0, "caves/levels_cave01.bmp"}, {1, "caves/levels.html"}}},
      {.input = "levels", .base = "levels", .outputs = 2, .at = {{0, "levels_cave01.bmp"}}},
      {.input = "demo.old.bd", .base = "demo", .outputs = 2, .at = {{0, "demo_cave01.bmp"}}},
      {.input = "x.tar.bd", .base = "x", .outputs = 2},
      {.input = "./x.bd",
       .base = "./x",
       .outputs = 2,
       .at = {{0, "./x_cave01.bmp"}, {1, "./x.html"}}},
      {.input = "../d/x.bd", .base = "../d/x", .outputs = 2, .at = {{0, "../d/x_cave01.bmp"}}},
      {.input = "sub.dir/x.bd",
       .base = "sub.dir/x",
       .outputs = 2,
       .at = {{0, "sub.dir/x_cave01.bmp"}, {1, "sub.dir/x.html"}}},
      {.input = "sub.dir/x", .base = "sub.dir/x", .outputs = 2},
      {.input = "a.b/c.d/x.y.z", .base = "a.b/c.d/x", .outputs = 2},
      {.input = "./_cave01.bmp",
       .base = "./_cave01",
       .outputs = 2,
       .at = {{0, "./_cave01_cave01.bmp"}}},
      // Dots that begin the file-name part belong to the name.
      {.input = ".hidden.bd",
       .base = ".hidden",
       .outputs = 2,
       .at = {{0, ".hidden_cave01.bmp"}, {1, ".hidden.html"}}},
      {.input = "caves/.hidden.bd", .base = "caves/.hidden", .outputs = 2},
      {.input = "sub/.cave.v2.bd", .base = "sub/.cave", .outputs = 2},
      {.input = "..cave.bd", .base = "..cave", .outputs = 2},
      {.input = "..bd", .base = "..bd", .outputs = 2},
      {.input = ".bd", .base = ".bd", .outputs = 2, .at = {{0, ".bd_cave01.bmp"}}},
      {.input = ".", .base = ".", .outputs = 2, .at = {{0, "._cave01.bmp"}, {1, "..html"}}},
      {.input = "...", .base = "...", .outputs = 2},
      {.input = "caves/..", .base = "caves/..", .outputs = 2},
      {.input = "", .base = "", .outputs = 2, .at = {{0, "_cave01.bmp"}, {1, ".html"}}},
      {.input = "name with blanks .bd",
       .base = "name with blanks ",
       .outputs = 2,
       .at = {{0, "name with blanks _cave01.bmp"}}},
#ifdef _WIN32
      {.input = "caves\\levels.bd", .base = "caves\\levels", .outputs = 2},
      {.input = ".\\levels.bd", .base = ".\\levels", .outputs = 2},
      {.input = "..\\levels.bd", .base = "..\\levels", .outputs = 2},
      {.input = "sub.dir\\x.bd",
       .base = "sub.dir\\x",
       .outputs = 2,
       .at = {{0, "sub.dir\\x_cave01.bmp"}}},
      {.input = "C:levels.bd", .base = "C:levels", .outputs = 2},
      {.input = "C:.hidden.bd", .base = "C:.hidden", .outputs = 2},
      {.input = "C:\\my.games\\levels.bd", .base = "C:\\my.games\\levels", .outputs = 2},
      {.input = "a.b/c.d\\x.y", .base = "a.b/c.d\\x", .outputs = 2},
#else
      // "\\" and ":" are ordinary characters of a file name here.
      {.input = "caves\\levels.bd", .base = "caves\\levels", .outputs = 2},
      {.input = ".\\levels.bd", .base = ".\\levels", .outputs = 2},
      {.input = "..\\levels.bd", .base = "..\\levels", .outputs = 2},
      {.input = "sub.dir\\x.bd", .base = "sub", .outputs = 2, .at = {{0, "sub_cave01.bmp"}}},
      {.input = "C:levels.bd", .base = "C:levels", .outputs = 2},
      {.input = "C:.hidden.bd", .base = "C:", .outputs = 2},
      {.input = "a.b/c.d\\x.y", .base = "a.b/c", .outputs = 2},
#endif
      // The pictures: "_level" only when the game has more than one level, also when only the
      // first is drawn; every cave of the game's count (held to the table), caves first.
      {.input = "demo.bd",
       .caves = 2,
       .base = "demo",
       .outputs = 3,
       .at = {{0, "demo_cave01.bmp"}, {1, "demo_cave02.bmp"}, {2, "demo.html"}},
       .names = {{0, 0, "demo_cave01.bmp"}, {1, 0, "demo_cave02.bmp"}, {0, 1, ""}}},
      {.input = "demo.bd",
       .all_levels = true,
       .base = "demo",
       .outputs = 2,
       .at = {{0, "demo_cave01.bmp"}},
       .names = {{0, 0, "demo_cave01.bmp"}, {0, 1, ""}}},
      {.input = "demo.bd",
       .levels = 5,
       .caves = 2,
       .base = "demo",
       .outputs = 3,
       .at = {{0, "demo_cave01_level1.bmp"}, {1, "demo_cave02_level1.bmp"}},
       .names = {{1, 0, "demo_cave02_level1.bmp"}, {0, 1, ""}, {1, 4, ""}}},
      {.input = "demo.bd",
       .levels = 2,
       .caves = 2,
       .all_levels = true,
       .base = "demo",
       .outputs = 5,
       .at = {{0, "demo_cave01_level1.bmp"},
              {1, "demo_cave01_level2.bmp"},
              {2, "demo_cave02_level1.bmp"},
              {3, "demo_cave02_level2.bmp"},
              {4, "demo.html"}},
       .names = {{0, 1, "demo_cave01_level2.bmp"}, {1, 0, "demo_cave02_level1.bmp"}}},
      {.input = "demo.bd",
       .levels = 7,  // beyond the table: its five levels
       .all_levels = true,
       .base = "demo",
       .outputs = 6,
       .at = {{0, "demo_cave01_level1.bmp"}, {4, "demo_cave01_level5.bmp"}, {5, "demo.html"}},
       .names = {{0, 4, "demo_cave01_level5.bmp"}, {0, 5, ""}}},
      {.input = "demo.bd",
       .caves = 60,
       .base = "demo",
       .outputs = 61,
       .at = {{0, "demo_cave01.bmp"},
              {8, "demo_cave09.bmp"},
              {9, "demo_cave10.bmp"},
              {59, "demo_cave60.bmp"},
              {60, "demo.html"}},
       .names = {{59, 0, "demo_cave60.bmp"}}},
      // More caves than the table holds: the reader dropped the caves after the 60th.
      {.input = "demo.bd",
       .levels = 2,
       .caves = 65,
       .all_levels = true,
       .base = "demo",
       .outputs = 121,
       .at = {{118, "demo_cave60_level1.bmp"}, {119, "demo_cave60_level2.bmp"}},
       .names = {{59, 1, "demo_cave60_level2.bmp"}, {60, 0, ""}}},
      // The game's count rules, not the caves the file held: a cave the game names and the
      // file left out gets its picture too, a cave beyond the count none.
      {.input = "demo.bd",
       .caves = 3,
       .base = "demo",
       .outputs = 4,
       .at = {{2, "demo_cave03.bmp"}},
       .names = {{2, 0, "demo_cave03.bmp"}, {3, 0, ""}}},
      {.input = "demo.bd",
       .levels = 0,
       .caves = 3,
       .all_levels = true,
       .base = "demo",
       .outputs = 1,
       .at = {{0, "demo.html"}},
       .names = {{0, 0, ""}}},
      {.input = "demo.bd",
       .levels = 2,
       .caves = 0,
       .all_levels = true,
       .base = "demo",
       .outputs = 1,
       .names = {{0, 0, ""}}},
      {.input = "demo.bd",
       .levels = -1,
       .caves = -4,
       .all_levels = true,
       .base = "demo",
       .outputs = 1,
       .names = {{0, 0, ""}}},
      {.input = "demo.bd",
       .levels = 2,
       .format = "png",
       .base = "demo",
       .outputs = 2,
       .at = {{0, "demo_cave01_level1.png"}, {1, "demo.html"}},
       .names = {{0, 0, "demo_cave01_level1.png"}}},
      {.input = "pics/out/game.bd",
       .format = "png",
       .base = "pics/out/game",
       .outputs = 2,
       .at = {{0, "pics/out/game_cave01.png"}, {1, "pics/out/game.html"}}},
      // No page.
      {.input = "demo.bd",
       .make_html = false,
       .base = "demo",
       .outputs = 1,
       .at = {{0, "demo_cave01.bmp"}}},
      {.input = "demo.bd", .levels = 0, .make_html = false, .base = "demo", .outputs = 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::string("\"") + c.input + "\", Levels " +
                             std::to_string(c.levels) + ", Caves " + std::to_string(c.caves) +
                             (c.all_levels ? ", all levels" : "") + ", " + c.format +
                             (c.make_html ? "" : ", no page");
    GameInfoRecord game;
    game.Levels = c.levels;
    game.Caves = c.caves;
    SettingsRecord settings;
    settings.ConvertAllLevels = c.all_levels;
    settings.PictureFormat =
        std::string(c.format) == "png" ? PictureFormat::kPng : PictureFormat::kBmp;
    settings.MakeHTML = c.make_html;
    const RunPlan plan = PlanRun(c.input, game, settings);
    EXPECT_EQ(BaseNameOf(c.input), c.base) << what;
    EXPECT_EQ(plan.BaseName, c.base) << what;
    const std::string page = c.make_html ? std::string(c.base) + ".html" : "";
    EXPECT_EQ(plan.PageFile, page) << what;
    // Every file the conversion writes: the pictures, then the page.
    std::vector<std::string> outputs;
    for (const RunPlan::Picture& picture : plan.Pictures) outputs.push_back(picture.FileName);
    if (!plan.PageFile.empty()) outputs.push_back(plan.PageFile);
    EXPECT_EQ(plan.Pictures.size() + (c.make_html ? 1 : 0), c.outputs) << what;
    EXPECT_EQ(outputs.size(), c.outputs) << what;
    if (outputs.size() != c.outputs) continue;
    for (const OutputAt& at : c.at) {
      EXPECT_EQ(outputs[at.index], at.name) << what << " " << at.index;
    }
    // Every picture under its own name, each name found again under its cave and level.
    for (size_t i = 0; i < plan.Pictures.size(); ++i) {
      const RunPlan::Picture& picture = plan.Pictures[i];
      EXPECT_EQ(outputs[i], picture.FileName) << what << " " << i;
      EXPECT_EQ(plan.PictureFileName(picture.Cave, picture.Level), picture.FileName) << what;
    }
    for (const NameOf& name : c.names) {
      EXPECT_EQ(plan.PictureFileName(name.cave, name.level), name.name)
          << what << " cave " << name.cave << " level " << name.level;
    }
  }
}

TEST(RunPlanTest, CaveNumberTexts) {
  const std::pair<int32_t, const char*> caves[] = {{1, "01"}, {9, "09"}, {10, "10"}, {60, "60"}};
  for (const auto& [number, text] : caves) EXPECT_EQ(CaveNumberText(number), text) << number;
}

}  // namespace
}  // namespace cavalith
