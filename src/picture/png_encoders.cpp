// The PNG encoder threads.
#include "picture/png_encoders.h"

#include <algorithm>
#include <thread>

#include "base/platform.h"

namespace cavalith {

bool DrawPngOf(const PictureSources& sources, const EncodedPicture& picture, PictureSink& sink) {
  const CaveRecord& cave = sources.game.CaveTable[picture.cave];
  const SettingsRecord& settings = sources.settings;
  CaveItemRows rows;
  PrepareCaveItemRows(cave, sources.graphics, settings.ColorModificationMode, rows);
  return DrawPng(cave, sources.game.CaveCells[picture.cave][picture.level], rows,
                 PictureLayoutOf(settings), settings.BorderWidth, PngCompression(), sink);
}

size_t PngEncoderCount() { return UsableProcessorCount(); }

}  // namespace cavalith
