// Cave pictures: one 24-bit BMP or one indexed PNG per cave, or per level of every cave.
#ifndef CAVALITH_PICTURE_CAVE_PICTURE_H_
#define CAVALITH_PICTURE_CAVE_PICTURE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "picture/bmp_file.h"
#include "picture/cave_pixels.h"
#include "picture/cave_png.h"
#include "picture/picture_sink.h"
#include "picture/png_encoders.h"

namespace cavalith {

// Draws every cave (and level) of the table as a BMP or, when PictureFormat is "png", a PNG
// file, shows the progress line and writes "BMP pics created." into the log. Error 11.
void WriteCavePictures();
// Names the picture of one level of one cave, stores the name as its PictureFileName, then
// writes the file (see BeginOutputFile), its bytes written by draw into the sink it is given.
// Error 11 when the picture has no pixels or is too large for the BMP size field (in either
// format, so that both accept the same preferences), when its name may not be written, when
// draw fails, or when the file cannot be made.
void WriteLevelPicture(int32_t cave, int32_t level,
                       const std::function<bool(const PictureLayout&, PictureSink&)>& draw);
// "01" .. "60".
std::string CaveNumberText(int32_t number);
// BaseName + "_cave" + the cave number (+ "_level" + the level number when Levels > 1) + "."
// + PictureFormat: ".bmp" or ".png".
std::string CavePictureName(int32_t cave, int32_t level);

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PICTURE_H_
