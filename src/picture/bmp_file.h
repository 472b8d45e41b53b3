// BMP files: a cave's picture as a 24-bit BMP file, its headers and its pixel rows bottom-up.
#ifndef CAVALITH_PICTURE_BMP_FILE_H_
#define CAVALITH_PICTURE_BMP_FILE_H_

#include <cstdint>

#include "picture/cave_pixels.h"
#include "picture/picture_sink.h"

namespace cavalith {

// Writes the whole BMP file into sink from prepared rows. The cave and level must lie in the
// table. False when the layout does not fit or the sink refused bytes. A level with the same
// cells, rows and sizes as the one written just before it is not drawn again.
bool DrawBmp(int32_t cave, int32_t level, const CaveItemRows& rows, const PictureLayout& layout,
             PictureSink& sink);

// Writes the whole file of the picture of one level of one cave into sink: the headers, then
// the pixel rows from the bottom up, in a few large writes. False, with nothing or a part
// written, when the layout does not fit, the cave or level lies outside the table, or the sink
// refused bytes.
bool DrawCavePicture(int32_t cave, int32_t level, PictureSink& sink);

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_BMP_FILE_H_
