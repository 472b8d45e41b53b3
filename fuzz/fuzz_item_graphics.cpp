// Fuzz target: any bytes as the item graphics file, then a cave that holds every item drawn
// with the pictures read.
#include <cstdint>
#include <string>

#include "base/text_files.h"
#include "cavefile/cave_table.h"
#include "fuzz/fuzz_support.h"
#include "picture/cave_pixels.h"
#include "settings/item_graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::EnterScratchDir();
  cavalith_fuzz::CaveFixture& fixture = cavalith_fuzz::CaveFixture::Fresh();
  LineReader file;
  file.OpenText(std::string(reinterpret_cast<const char*>(data), size),
                fixture.settings.GraphicsFile);
  ItemGraphicsTable graphics;
  if (cavalith_fuzz::RunStage(fixture.sink, [&] { graphics = ReadItemGraphicsFrom(file); })) {
    for (const std::string& picture : graphics) {
      if (picture.size() != static_cast<size_t>(ItemPixels * ItemPixels)) {
        cavalith_fuzz::Fail("item picture is not 16 x 16");
      }
    }
    // Every item in the cells, the amoeba and slime exchanges on.
    Game& game = fixture.reader.game();
    game.GameInfo.Levels = 1;
    fixture.reader.InitCave(0);
    for (int32_t row = 0; row < CaveHeight; ++row) {
      for (int32_t column = 0; column < CaveWidth; ++column) {
        game.CaveCells[0][0][row][column] = (row * CaveWidth + column) % kItemCount;
      }
    }
    game.CaveTable[0].HasAmoeba = true;
    game.CaveTable[0].HasSlime = true;
    fixture.settings.ColorModificationMode = 3;
    cavalith_fuzz::DrawOneLevel({game, fixture.settings, graphics}, 0, 0);
  }
  return 0;
}
