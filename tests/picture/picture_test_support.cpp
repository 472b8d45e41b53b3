// Helpers of the picture tests.
#include "picture/picture_test_support.h"

#include "base/messages.h"
#include "picture/cave_picture.h"
#include "settings/preferences.h"

namespace cavalith {

void WriteCavePicture(int32_t cave, int32_t level) {
  if (!IsTableCave(cave) || !IsTableLevel(level)) ReportError(kErrorPictureFailed);
  CaveItemRows rows;
  PrepareCaveItemRows(cave, rows);
  WriteLevelPicture(cave, level, [&](const PictureLayout& layout, PictureSink& sink) {
    if (Settings.PictureFormat == "png") {
      return DrawPng(cave, level, rows, layout, PngCompression(), sink);
    }
    return DrawBmp(cave, level, rows, layout, sink);
  });
}

}  // namespace cavalith
