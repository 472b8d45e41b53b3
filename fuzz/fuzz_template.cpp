// Fuzz target: any bytes as "html_structure.txt", then the page written from a small fixed cave
// table into the scratch directory.
#include <cstdint>
#include <cstdio>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/run_sequence.h"
#include "fuzz/fuzz_support.h"
#include "html/html_page.h"
#include "picture/cave_picture.h"
#include "settings/preferences.h"

namespace {

// Three caves of two levels: one with every property given, one intermission with none given
// (every number -1), and one whose picture names are empty.
void FillCaveTable() {
  using namespace cavalith;
  GameInfo.GameName = "Fuzz Game";
  GameInfo.Author = "Author";
  GameInfo.Date = "2026";
  GameInfo.WWW = "www";
  GameInfo.GraphicsSet = "Original";
  GameInfo.CharacterSet = "Original";
  GameInfo.GameRemark = "remark";
  GameInfo.GameDescription = "description";
  GameInfo.Levels = 2;
  GameInfo.Caves = 3;
  CavesRead = 3;
  for (int32_t cave = 0; cave < 3; ++cave) InitCave(cave);
  CaveRecord& full = CaveTable[0];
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
  CaveTable[1].Intermission = true;
  for (int32_t cave = 0; cave < 2; ++cave) {
    for (int32_t level = 0; level < 2; ++level) {
      CaveTable[cave].PictureFileName[level] = CavePictureName(cave, level);
    }
  }
  Settings.ConvertAllLevels = true;
  Settings.EmptyLinesAfterIntermission = 1;
  Settings.EmptyLinesAfterTitle = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::BeginRun();
  cavalith_fuzz::FeedInput("html_structure.txt", data, size);
  InputFileName = "page.bd";
  DeriveBaseName();
  FillCaveTable();
  // Both orders of the page, by the input's length.
  Settings.LevelMode = 1 + static_cast<int32_t>(size % 2);
  std::remove("page.html");
  if (cavalith_fuzz::RunStage([] { WriteHtmlPage(); })) {
    std::FILE* page = std::fopen("page.html", "rb");
    if (page == nullptr) cavalith_fuzz::Fail("no page after a complete run");
    std::fclose(page);
  }
  cavalith_fuzz::EndRun();
  return 0;
}
