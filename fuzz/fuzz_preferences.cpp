// Fuzz target: any bytes as "preferences.txt", then a cave set up from the default colours and
// its picture drawn in the size that the preferences give.
#include <cstdint>
#include <string>

#include "base/text_files.h"
#include "cavefile/cave_table.h"
#include "fuzz/fuzz_support.h"
#include "picture/cave_pixels.h"
#include "settings/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::EnterScratchDir();
  static const ItemGraphicsTable graphics = cavalith_fuzz::TestItemGraphics();
  cavalith_fuzz::CaveFixture& fixture = cavalith_fuzz::CaveFixture::Fresh();
  SettingsRecord& settings = fixture.settings;
  LineReader file;
  file.OpenText(std::string(reinterpret_cast<const char*>(data), size), kPreferencesFileName);
  // A fault while reading is a normal end, already checked by RunStage; settings then keep the
  // defaults and nothing is drawn.
  if (!cavalith_fuzz::RunStage(fixture.sink,
                               [&] { settings = ReadPreferencesFrom(file, fixture.sink); })) {
    return 0;
  }
  fixture.sink.Details = settings.MessageDetails;
  if (settings.ColorModificationMode < 1 || settings.ColorModificationMode > 5) {
    cavalith_fuzz::Fail("ColorModificationMode out of range");
  }
  if (settings.LevelMode < 1 || settings.LevelMode > 2) cavalith_fuzz::Fail("LevelMode");
  // Widened to 64 bits so that doubling a huge border cannot overflow here. A border of 8 gives
  // 656 x 368.
  if (settings.PictureWidth != 640 + 2 * int64_t{settings.BorderWidth} ||
      settings.PictureHeight != 352 + 2 * int64_t{settings.BorderWidth}) {
    cavalith_fuzz::Fail("picture size not derived from BorderWidth");
  }
  const PictureLayout layout = PictureLayoutOf(settings);
  // Rows hold three bytes per pixel, padded to a multiple of four: width 642 needs 1926 bytes, so
  // at least 1928.
  if (layout.Fits && (layout.RowSize % 4 != 0 || layout.RowSize < 3 * layout.Width ||
                      layout.FileSize != kBmpHeaderSize + layout.RowSize * layout.Height)) {
    cavalith_fuzz::Fail("picture layout");
  }
  // The DefaultColorSet names become the colours of a cave: unknown names give grey.
  Game& game = fixture.reader.game();
  game.GameInfo.Levels = 1;
  // Must follow the reading of the preferences, whose colours it takes, and precede HasAmoeba,
  // since it sets the record up anew.
  fixture.reader.InitCave(0);
  // Covers every cell, as the fixture's game still holds those of the input before; the dirt then
  // overwrites a rectangle inside.
  FillCells(game.CaveCells[0][0], Amoeba, 0, CaveHeight - 1, 0, CaveWidth - 1);
  FillCells(game.CaveCells[0][0], Dirt, 3, 12, 5, 30);
  game.CaveTable[0].HasAmoeba = true;
  // InitCave ran outside RunStage, so its warnings are checked here.
  fixture.sink.CheckWarnings();
  cavalith_fuzz::DrawOneLevel({game, settings, graphics}, 0, 0);
  return 0;
}
