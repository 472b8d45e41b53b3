// A cave's picture as an indexed PNG file: its palette of the colours shown, its rows of indexes.
#ifndef CAVALITH_PICTURE_CAVE_PNG_H_
#define CAVALITH_PICTURE_CAVE_PNG_H_

#include <cstdint>

#include "codec/png_file.h"
#include "picture/cave_pixels.h"
#include "picture/picture_sink.h"

namespace cavalith {

// Writes the whole PNG file of the picture of one level of a cave, whose cells are cells, into
// sink: the same size and pixels as the BMP, indexed, the palette holding only the colours the
// picture shows, in the order of their slots, at the lowest bit depth that holds them, the rows
// from the top; border is the frame's width. False, with nothing or a part written, when the
// layout does not fit (the BMP's limits hold for the PNG too) or the sink refused bytes.
bool DrawPng(const CaveRecord& cave, const LevelGrid& cells, const CaveItemRows& bgr,
             const PictureLayout& layout, int64_t border, const PngCompression& compression,
             PictureSink& sink);

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PNG_H_
