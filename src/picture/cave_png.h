// A cave's picture as an indexed PNG file: its palette of the colours shown, its rows of indexes.
#ifndef CAVALITH_PICTURE_CAVE_PNG_H_
#define CAVALITH_PICTURE_CAVE_PNG_H_

#include <cstdint>

#include "codec/png_file.h"
#include "picture/cave_pixels.h"
#include "picture/picture_sink.h"

namespace cavalith {

// Writes the whole PNG file into sink: the picture of the same pixels as the BMP, indexed,
// with only the colours that it shows in its palette. The cave and level must lie in the
// table. False when the layout does not fit or the sink refused bytes.
bool DrawPng(int32_t cave, int32_t level, const CaveItemRows& bgr, const PictureLayout& layout,
             const PngCompression& compression, PictureSink& sink);

// Writes the PNG file of the same picture into sink: the same size and pixels, indexed, the
// palette holding only the colours the picture shows, in the order of their slots, at the
// lowest bit depth that holds them, the rows from the top. False, with nothing or a part
// written, when the layout does not fit (the BMP's limits hold for the PNG too), the cave or
// level lies outside the table, or the sink refused bytes.
bool DrawCavePng(int32_t cave, int32_t level, PictureSink& sink,
                 const PngCompression& compression = PngCompression());

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PNG_H_
