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

namespace {

// The cells of every drawn level must hold item codes: a cell outside 0..15 would mean a reader
// stored something that is no item.
void CheckCells(int32_t cave, int32_t levels) {
  for (int32_t level = 0; level < levels; ++level) {
    for (const auto& row : cavalith::CaveCells[cave][level]) {
      for (const int32_t cell : row) {
        if (cell < 0 || cell >= cavalith::kItemCount) cavalith_fuzz::Fail("cell is no item");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::BeginRun();
  cavalith_fuzz::LoadTestItemGraphics();
  cavalith_fuzz::WriteInput("game.bd", data, size);
  InputFileName = "game.bd";
  DeriveBaseName();
  if (cavalith_fuzz::RunStage([] { ReadCaveFile(); })) {
    if (GameInfo.Levels > MaxLevels || GameInfo.Caves > MaxCaves) {
      cavalith_fuzz::Fail("counts past the table");
    }
    if (CavesRead < 0 || CavesRead > MaxCaves) cavalith_fuzz::Fail("CavesRead past the table");
    const int32_t caves = std::min(GameInfo.Caves, MaxCaves);
    const int32_t levels = std::min(GameInfo.Levels, MaxLevels);
    for (int32_t cave = 0; cave < CavesRead; ++cave) CheckCells(cave, levels);
    for (int32_t cave = 0; cave < caves; ++cave) {
      // Every colour mode in turn, so the slot exchanges meet the caves' amoeba and slime.
      Settings.ColorModificationMode = 1 + cave % 5;
      if (levels > 0) cavalith_fuzz::DrawOneLevel(cave, 0);
    }
  }
  cavalith_fuzz::EndRun();
  return 0;
}
