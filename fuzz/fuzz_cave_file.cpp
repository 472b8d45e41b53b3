// Fuzz target: any bytes as the cave file, read whole into the cave table, then the picture of
// level 0 of one of the caves that the run would draw, into memory. The input's length picks the
// cave and the colour mode, so that over many inputs every cave meets every mode. (Drawing every
// cave and level would make each input many times slower, while the reader-only target checks
// the cells of all of them anyway.)
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "fuzz/fuzz_support.h"
#include "picture/cave_pixels.h"
#include "settings/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::EnterScratchDir();
  static const ItemGraphicsTable graphics = cavalith_fuzz::TestItemGraphics();
  SettingsRecord settings;
  cavalith_fuzz::FuzzSink sink;
  std::unique_ptr<Game> game = cavalith_fuzz::ReadInputGame(data, size, settings, sink);
  if (game != nullptr) {
    cavalith_fuzz::CheckCaveTable(*game, sink);
    const int32_t caves = std::min(game->GameInfo.Caves, MaxCaves);
    const int32_t levels = std::min(game->GameInfo.Levels, MaxLevels);
    if (caves > 0 && levels > 0) {
      // Length q * caves + r draws cave r in mode q % 5 + 1: the colour modes in turn, so the
      // slot exchanges meet the caves' amoeba and slime.
      const size_t count = static_cast<size_t>(caves);
      const int32_t cave = static_cast<int32_t>(size % count);
      settings.ColorModificationMode = 1 + static_cast<int32_t>(size / count % 5);
      cavalith_fuzz::DrawOneLevel({*game, settings, graphics}, cave, 0);
    }
  }
  cavalith_fuzz::KeepGame(std::move(game));
  return 0;
}
