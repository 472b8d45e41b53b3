// Fuzz target: any bytes as the cave file, read whole into the cave table, then the picture of
// level 0 of every cave that the run would draw, into memory. (Drawing every level would make
// each input up to five times slower while the cells of all levels are checked anyway.)
#include <algorithm>
#include <cstdint>

#include "cavefile/cave_file.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/run_sequence.h"
#include "fuzz/fuzz_support.h"
#include "picture/cave_picture.h"
#include "settings/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::BeginRun();
  cavalith_fuzz::LoadTestItemGraphics();
  cavalith_fuzz::FeedInput("game.bd", data, size);
  InputFileName = "game.bd";
  DeriveBaseName();
  if (cavalith_fuzz::RunStage([] { ReadCaveFile(); })) {
    cavalith_fuzz::CheckCaveTable();
    const int32_t caves = std::min(GameInfo.Caves, MaxCaves);
    const int32_t levels = std::min(GameInfo.Levels, MaxLevels);
    for (int32_t cave = 0; cave < caves; ++cave) {
      // Every colour mode in turn, so the slot exchanges meet the caves' amoeba and slime.
      Settings.ColorModificationMode = 1 + cave % 5;
      if (levels > 0) cavalith_fuzz::DrawOneLevel(cave, 0);
    }
  }
  cavalith_fuzz::EndRun();
  return 0;
}
