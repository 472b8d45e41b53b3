// Helpers of the picture tests.
#include "picture/picture_test_support.h"

#include "picture/bmp_file.h"
#include "picture/cave_picture.h"
#include "picture/cave_png.h"
#include "settings/preferences.h"

namespace cavalith {

// Draws one level of one cave to a named output. The cave's item rows are prepared first, since
// both formats draw from them; the callback given to WriteLevelPicture then draws into its sink,
// as PNG or BMP by the settings.
void WriteCavePicture(const PictureSources& sources, const std::string& name, int32_t cave,
                      int32_t level, RunFiles& files) {
  const SettingsRecord& settings = sources.settings;
  // Indexed directly: cave and level count from 0.
  const CaveRecord& record = sources.game.CaveTable[cave];
  const LevelGrid& cells = sources.game.CaveCells[cave][level];
  CaveItemRows rows;
  PrepareCaveItemRows(record, sources.graphics, settings.ColorModificationMode, rows);
  const PictureLayout layout = PictureLayoutOf(settings);
  BmpDrawer drawer;
  WriteLevelPicture(name, layout, files, [&](PictureSink& sink) {
    if (settings.PictureFormat == PictureFormat::kPng) {
      return DrawPng(record, cells, rows, layout, settings.BorderWidth, PngCompression(), sink);
    }
    return drawer.DrawBmp(cells, rows, layout, settings.BorderWidth, sink);
  });
}

}  // namespace cavalith
