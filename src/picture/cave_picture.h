// Cave pictures: one 24-bit BMP or one indexed PNG per cave, or per level of every cave.
#ifndef CAVALITH_PICTURE_CAVE_PICTURE_H_
#define CAVALITH_PICTURE_CAVE_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "cavefile/element_vocabulary.h"
#include "picture/picture_sink.h"
#include "picture/png_file.h"
#include "settings/item_graphics.h"

namespace cavalith {

// Draws every cave (and level) of the table as a BMP or, when PictureFormat is "png", a PNG
// file, shows the progress line and writes "BMP pics created." into the log. Error 11.
void WriteCavePictures();
// Names the picture of one level of one cave, stores the name as its PictureFileName, then
// writes the file (see BeginOutputFile). Error 11 when the picture has no pixels or is too large
// for the BMP size field (in either format, so that both accept the same preferences), when its
// name may not be written, or when the file cannot be made.
void WriteCavePicture(int32_t cave, int32_t level);
// The colour slot that a slot of an item's picture is painted with in a cave, after the
// exchanges of ColorModificationMode. A slot outside 0..4 gives 0.
int32_t ModifyColorSlot(int32_t slot, ItemCode item, int32_t cave);
// "01" .. "60".
std::string CaveNumberText(int32_t number);
// "1" .. "5".
std::string LevelNumberText(int32_t number);
// BaseName + "_cave" + the cave number (+ "_level" + the level number when Levels > 1) + "."
// + PictureFormat: ".bmp" or ".png".
std::string CavePictureName(int32_t cave, int32_t level);

// Size of the two headers in front of the pixel rows.
inline constexpr int64_t kBmpHeaderSize = 54;

// The sizes that every picture of the run has, from PictureWidth and PictureHeight. A width or
// height below 1 is held as 0: there is no such picture.
struct PictureLayout {
  int64_t Width = 0;      // pixels per row
  int64_t Height = 0;     // pixel rows
  int64_t RowSize = 0;    // bytes per row, 3 per pixel, filled up to a multiple of 4
  int64_t ImageSize = 0;  // RowSize x Height
  int64_t FileSize = 0;   // kBmpHeaderSize + ImageSize
  bool Fits = false;  // there are pixels, and the sizes fit their header fields (the file size
                     // 32 bits unsigned)
};

// The layout for the current Settings, computed without overflow for any BorderWidth.
PictureLayout CurrentPictureLayout();

// The pixels of a cave's item pictures, kBytes bytes each, after the slot exchanges and the
// cave's colours: per item, its 16 pixel rows from the top, each 16 pixels from the left. The
// entry after the last item paints a cell whose code is no item, in colour slot 0.
template <int kBytes>
struct CellPixels {
  uint8_t Pixels[kItemCount + 1][ItemPixels][ItemPixels * kBytes];
  uint8_t Frame[kBytes];  // the frame colour, slot 0
};
// The pixels as BGR bytes, as the BMP holds them.
using CaveItemRows = CellPixels<3>;

// Fills rows for one cave (0 .. MaxCaves - 1) from ItemGraphics, its ColorSet and its flags.
void PrepareCaveItemRows(int32_t cave, CaveItemRows& rows);

// Writes the whole file of the picture of one level of one cave into sink: the headers, then
// the pixel rows from the bottom up, in a few large writes. False, with nothing or a part
// written, when the layout does not fit, the cave or level lies outside the table, or the sink
// refused bytes.
bool DrawCavePicture(int32_t cave, int32_t level, PictureSink& sink);

// Writes the PNG file of the same picture into sink: the same size and pixels, indexed, the
// palette holding only the colours the picture shows, in the order of their slots, at the
// lowest bit depth that holds them, the rows from the top. False, with nothing or a part
// written, when the layout does not fit (the BMP's limits hold for the PNG too), the cave or
// level lies outside the table, or the sink refused bytes.
bool DrawCavePng(int32_t cave, int32_t level, PictureSink& sink,
                 const PngCompression& compression = PngCompression());

// The PNGs of a run are encoded on as many worker threads as the machine has cores, or on at
// most limit of them when limit is above 0 (0, the start, sets no limit). The bytes of every
// picture are the same whatever the number.
void SetPngEncoderLimit(size_t limit);
// The number of worker threads that a PNG run asks for.
size_t PngEncoderCount();

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PICTURE_H_
