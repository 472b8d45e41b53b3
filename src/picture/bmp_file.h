// BMP files: a cave's picture as a 24-bit BMP file, its headers and its pixel rows bottom-up.
#ifndef CAVALITH_PICTURE_BMP_FILE_H_
#define CAVALITH_PICTURE_BMP_FILE_H_

#include <cstdint>
#include <vector>

#include "picture/cave_pixels.h"
#include "picture/picture_sink.h"

namespace cavalith {

// Draws BMP files, keeping its buffers from picture to picture, so that none is allocated per
// picture.
class BmpDrawer {
 public:
  // Writes the whole file of the picture of one level, whose cells are cells, into sink from the
  // prepared item rows: the headers, then the pixel rows from the bottom up, in a few large
  // writes; border is the frame's width. False, with nothing or a part written, when the layout
  // does not fit or the sink refused bytes. A level with the same cells, rows and sizes as the
  // one written just before it is not drawn again.
  bool DrawBmp(const LevelGrid& cells, const CaveItemRows& rows, const PictureLayout& layout,
               int64_t border, PictureSink& sink);

 private:
  std::vector<char> chunk_;      // bytes waiting for the next write to the sink
  std::vector<char> frame_row_;  // one whole row in the frame colour, its filling included
  // When holds_picture_ is set, chunk_ holds the whole file of the picture drawn last, from these
  // item rows, cells and sizes: a level with the same cells as the one before it (the levels
  // of a map cave) is not drawn again.
  bool holds_picture_ = false;
  size_t picture_size_ = 0;
  CaveItemRows rows_;
  LevelGrid cells_;
  int64_t width_ = 0, height_ = 0, border_ = 0;
};

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_BMP_FILE_H_
