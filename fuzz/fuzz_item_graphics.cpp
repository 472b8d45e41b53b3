// Fuzz target: any bytes as the item graphics file, then a cave that holds every item drawn
// with the pictures read.
#include <cstdint>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "fuzz/fuzz_support.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::BeginRun();
  cavalith_fuzz::FeedInput(Settings.GraphicsFile, data, size);
  if (cavalith_fuzz::RunStage([] { ReadItemGraphics(); })) {
    for (const std::string& picture : ItemGraphics) {
      if (picture.size() != static_cast<size_t>(ItemPixels * ItemPixels)) {
        cavalith_fuzz::Fail("item picture is not 16 x 16");
      }
    }
    // Every item in the cells, the amoeba and slime exchanges on.
    GameInfo.Levels = 1;
    InitCave(0);
    for (int32_t row = 0; row < CaveHeight; ++row) {
      for (int32_t column = 0; column < CaveWidth; ++column) {
        SetCell(0, 0, (row * CaveWidth + column) % kItemCount, row, column);
      }
    }
    CaveTable[0].HasAmoeba = true;
    CaveTable[0].HasSlime = true;
    Settings.ColorModificationMode = 3;
    cavalith_fuzz::DrawOneLevel(0, 0);
  }
  cavalith_fuzz::EndRun();
  return 0;
}
