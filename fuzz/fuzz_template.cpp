// Fuzz target: any bytes as "html_structure.txt", then the page written from a small fixed cave
// table into the scratch directory.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/output_files.h"
#include "base/text_files.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "fuzz/fuzz_support.h"
#include "html/html_page.h"
#include "html/html_structure.h"
#include "plan/run_plan.h"
#include "settings/preferences.h"

namespace {

// The name of the cave file that the page is made for.
constexpr const char* kGameFile = "page.bd";

// Three caves of two levels: one with every property given, one intermission with none given
// (every number -1), and one whose picture names are empty (the plan gives it none).
void FillGame(cavalith::CaveFileReader& reader) {
  using namespace cavalith;
  Game& game = reader.game();
  GameInfoRecord& info = game.GameInfo;
  info.GameName = "Fuzz Game";
  info.Author = "Author";
  info.Date = "2026";
  info.WWW = "www";
  info.GraphicsSet = "Original";
  info.CharacterSet = "Original";
  info.GameRemark = "remark";
  info.GameDescription = "description";
  info.Levels = 2;
  info.Caves = 3;
  game.CavesRead = 3;
  for (int32_t cave = 0; cave < 3; ++cave) reader.InitCave(cave);
  CaveRecord& full = game.CaveTable[0];
  full.CaveName = "First";
  full.CaveRemark = "cave remark";
  full.CaveDescription = "cave description";
  full.CaveDelay = 10;
  full.CaveTime[0] = 150;
  full.CaveTime[1] = 140;
  full.DiamondsRequired[0] = 12;
  full.DiamondsRequired[1] = 15;
  full.DiamondValue = 10;
  full.BonusDiamondValue = 15;
  full.SlimePermeability = "0.5";
  full.AmoebaTime = 100;
  full.MagicWallTime = 20;
  game.CaveTable[1].Intermission = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::EnterScratchDir();
  cavalith_fuzz::CaveFixture& fixture = cavalith_fuzz::CaveFixture::Fresh();
  SettingsRecord& settings = fixture.settings;
  settings.ConvertAllLevels = true;
  settings.EmptyLinesAfterIntermission = 1;
  settings.EmptyLinesAfterTitle = 3;
  // Both orders of the page, by the input's length.
  settings.LevelMode = 1 + static_cast<int32_t>(size % 2);
  FillGame(fixture.reader);
  const Game& game = fixture.reader.game();
  RunPlan plan = PlanRun(kGameFile, game.GameInfo, settings);
  plan.Pictures.erase(std::remove_if(plan.Pictures.begin(), plan.Pictures.end(),
                                     [](const RunPlan::Picture& p) { return p.Cave == 2; }),
                      plan.Pictures.end());
  RunFiles files;
  files.AddInput(kPreferencesFileName);
  files.AddInput(kHtmlStructureFileName);
  files.AddInput(kGameFile);
  LineReader file;
  file.OpenText(std::string(reinterpret_cast<const char*>(data), size), kHtmlStructureFileName);
  std::remove(plan.PageFile.c_str());
  if (cavalith_fuzz::RunStage(fixture.sink, [&] {
        const HtmlStructureRecord structure = ReadHtmlStructureFrom(file);
        WriteHtmlPage(game, settings, structure, plan, files, fixture.sink);
      })) {
    std::FILE* page = std::fopen(plan.PageFile.c_str(), "rb");
    if (page == nullptr) cavalith_fuzz::Fail("no page after a complete run");
    std::fclose(page);
  }
  return 0;
}
