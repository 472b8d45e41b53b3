// Fuzz target: any bytes as "preferences.txt", then a cave set up from the default colours and
// its picture drawn in the size that the preferences give.
#include <cstdint>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "fuzz/fuzz_support.h"
#include "picture/cave_picture.h"
#include "settings/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::BeginRun();
  cavalith_fuzz::FeedInput(kPreferencesFileName, data, size);
  if (cavalith_fuzz::RunStage([] { ReadPreferences(); })) {
    if (Settings.ColorModificationMode < 1 || Settings.ColorModificationMode > 5) {
      cavalith_fuzz::Fail("ColorModificationMode out of range");
    }
    if (Settings.LevelMode < 1 || Settings.LevelMode > 2) cavalith_fuzz::Fail("LevelMode");
    if (Settings.PictureWidth != 640 + 2 * int64_t{Settings.BorderWidth} ||
        Settings.PictureHeight != 352 + 2 * int64_t{Settings.BorderWidth}) {
      cavalith_fuzz::Fail("picture size not derived from BorderWidth");
    }
    const PictureLayout layout = CurrentPictureLayout();
    if (layout.Fits && (layout.RowSize % 4 != 0 || layout.RowSize < 3 * layout.Width ||
                        layout.FileSize != kBmpHeaderSize + layout.RowSize * layout.Height)) {
      cavalith_fuzz::Fail("picture layout");
    }
    // The DefaultColorSet names become the colours of a cave: unknown names give grey.
    GameInfo.Levels = 1;
    InitCave(0);
    cavalith_fuzz::LoadTestItemGraphics();
    FillCells(0, 0, Amoeba, 0, CaveHeight - 1, 0, CaveWidth - 1);
    FillCells(0, 0, Dirt, 3, 12, 5, 30);
    CaveTable[0].HasAmoeba = true;
    cavalith_fuzz::DrawOneLevel(0, 0);
  }
  cavalith_fuzz::EndRun();
  return 0;
}
