// Cave pictures.
#include "picture/cave_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/messages.h"
#include "driver/run_sequence.h"
#include "driver/output_files.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

constexpr int kErrorPictureFailed = 11;

// The two slot exchanges of ColorModificationMode, each a map of the five slots.
constexpr int32_t kDirtExchange[kColorSlots] = {0, 1, 3, 2, 4};
constexpr int32_t kAmoebaSlimeExchange[kColorSlots] = {0, 1, 4, 3, 2};

// The cells in pixels, without the frame.
constexpr int64_t kCellsWidth = int64_t{CaveWidth} * ItemPixels;    // 640
constexpr int64_t kCellsHeight = int64_t{CaveHeight} * ItemPixels;  // 352
constexpr int kCellRowBytes = ItemPixels * 3;                       // one pixel row of a cell

constexpr int64_t kMaxFileSize = 0xFFFFFFFF;  // the file size field is 32 bits unsigned
constexpr int64_t kMaxDimension = 0x7FFFFFFF;  // width and height fields are 32 bits signed
constexpr int32_t kPixelsPerMetre = 3780;      // about 96 dots per inch

// Bytes are gathered into chunks of this size (or one row, if larger) before each write, so a
// default picture of 699894 bytes goes out in one write.
constexpr size_t kChunkSize = size_t{1} << 20;

// Buffers kept from picture to picture, so that none is allocated per picture.
struct DrawBuffers {
  std::vector<char> chunk;      // bytes waiting for the next write to the sink
  std::vector<char> frame_row;  // one whole row in the frame colour, its filling included
};

DrawBuffers draw_buffers;

// The colour slot of an item picture character; a character other than "0".."4" is slot 0, so
// no colour outside the cave's five is ever looked up.
int32_t SlotOfChar(char ch) { return (ch >= '0' && ch <= '4') ? ch - '0' : 0; }

bool IsTableCave(int32_t cave) { return cave >= 0 && cave < MaxCaves; }
bool IsTableLevel(int32_t level) { return level >= 0 && level < MaxLevels; }

void PutBgr(uint8_t* out, Rgb color) {
  out[0] = static_cast<uint8_t>(color & 0xFF);          // blue
  out[1] = static_cast<uint8_t>((color >> 8) & 0xFF);   // green
  out[2] = static_cast<uint8_t>((color >> 16) & 0xFF);  // red
}

void PutU16(char* out, uint32_t value) {
  out[0] = static_cast<char>(value & 0xFF);
  out[1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The file header and the information header; the layout must fit.
void PutHeaders(char* out, const PictureLayout& layout) {
  std::memset(out, 0, kBmpHeaderSize);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out + 2, static_cast<uint32_t>(layout.FileSize));
  PutU32(out + 10, static_cast<uint32_t>(kBmpHeaderSize));  // offset of the pixel rows
  PutU32(out + 14, 40);                                      // size of the information header
  PutU32(out + 18, static_cast<uint32_t>(layout.Width));
  PutU32(out + 22, static_cast<uint32_t>(layout.Height));  // positive: rows bottom-up
  PutU16(out + 26, 1);                                      // colour planes
  PutU16(out + 28, 24);                                     // bits per pixel
  PutU32(out + 34, static_cast<uint32_t>(layout.ImageSize));
  PutU32(out + 38, kPixelsPerMetre);
  PutU32(out + 42, kPixelsPerMetre);
}

// Copies pixel row item_row of all 40 cells of a row of cells to out: the rows of a picture
// whose frame is 0 or wider.
void DrawWholeCellRow(char* out, const int32_t* cells, int item_row, const CaveItemRows& rows) {
  for (int column = 0; column < CaveWidth; ++column) {
    const int32_t item = cells[column];
    const int entry = (item >= 0 && item < kItemCount) ? item : kItemCount;
    std::memcpy(out + column * kCellRowBytes, rows.Pixels[entry][item_row], kCellRowBytes);
  }
}

// Copies the pixel columns first_column .. end_column - 1 (of the 640 columns of the cells) of
// pixel row item_row of a row of cells to out; the outer cells may be cut.
void DrawCellColumns(char* out, const int32_t* cells, int item_row, int64_t first_column,
                     int64_t end_column, const CaveItemRows& rows) {
  if (first_column == 0 && end_column == kCellsWidth) {
    DrawWholeCellRow(out, cells, item_row, rows);
    return;
  }
  int64_t column = first_column;
  while (column < end_column) {
    const int64_t offset = column % ItemPixels;
    const int64_t count = std::min<int64_t>(ItemPixels - offset, end_column - column);
    const int32_t item = cells[column / ItemPixels];
    const int entry = (item >= 0 && item < kItemCount) ? item : kItemCount;
    std::memcpy(out, rows.Pixels[entry][item_row] + offset * 3, static_cast<size_t>(count) * 3);
    out += count * 3;
    column += count;
  }
}

// Writes the whole picture file into sink from prepared rows. The cave and level must lie in
// the table. False when the layout does not fit or the sink refused bytes.
bool DrawPicture(int32_t cave, int32_t level, const CaveItemRows& rows,
                 const PictureLayout& layout, PictureSink& sink) {
  DrawBuffers& buffers = draw_buffers;
  if (!layout.Fits) return false;
  const size_t row_size = static_cast<size_t>(layout.RowSize);
  // Room for the whole picture up to the chunk size, and for one row at least.
  const size_t capacity = std::max(row_size + kBmpHeaderSize,
                                   std::min(kChunkSize, static_cast<size_t>(layout.FileSize)));
  if (buffers.chunk.size() < capacity) buffers.chunk.resize(capacity);
  char* const chunk = buffers.chunk.data();
  PutHeaders(chunk, layout);
  size_t used = kBmpHeaderSize;

  const int64_t width = layout.Width;
  const int64_t height = layout.Height;
  buffers.frame_row.assign(row_size, 0);
  for (int64_t x = 0; x < width; ++x) {
    std::memcpy(&buffers.frame_row[static_cast<size_t>(x) * 3], rows.Frame, 3);
  }
  const char* const frame_row = buffers.frame_row.data();

  // Pixels outside [x_lo, x_hi) x [y_lo, y_hi) are frame; inside, pixel (x, y) is pixel
  // (x - B, y - B) of the cells. A negative B has no frame and cuts the outer cells.
  const int64_t border = Settings.BorderWidth;
  const int64_t x_lo = std::max<int64_t>(0, border);
  const int64_t x_hi = std::max(x_lo, std::min({width, width - border, border + kCellsWidth}));
  const int64_t y_lo = std::max<int64_t>(0, border);
  const int64_t y_hi =
      std::max(y_lo, std::min({height, height - border, border + kCellsHeight}));
  const size_t left_bytes = static_cast<size_t>(x_lo) * 3;
  const size_t right_start = static_cast<size_t>(x_hi) * 3;

  for (int64_t y = height - 1; y >= 0; --y) {  // the bottom row first
    if (used + row_size > capacity) {
      if (!sink.Write(chunk, used)) return false;
      used = 0;
    }
    char* const out = chunk + used;
    if (y < y_lo || y >= y_hi) {
      std::memcpy(out, frame_row, row_size);
    } else {
      const int64_t r = y - border;
      std::memcpy(out, frame_row, left_bytes);
      DrawCellColumns(out + left_bytes, CaveCells[cave][level][r / ItemPixels],
                      static_cast<int>(r % ItemPixels), x_lo - border, x_hi - border, rows);
      std::memcpy(out + right_start, frame_row + right_start, row_size - right_start);
    }
    used += row_size;
  }
  return sink.Write(chunk, used);
}

// Writes into the output file begun by WriteLevelPicture.
class FilePictureSink : public PictureSink {
 public:
  explicit FilePictureSink(std::FILE* file) : file_(file) {}
  bool Write(const char* data, size_t size) override {
    return std::fwrite(data, 1, size, file_) == size;
  }

 private:
  std::FILE* file_;
};

// Names, checks, writes and finishes one picture. Error 11.
void WriteLevelPicture(int32_t cave, int32_t level, const CaveItemRows& rows) {
  const std::string name = CavePictureName(cave, level);
  CaveTable[cave].PictureFileName[level] = name;
  const PictureLayout layout = CurrentPictureLayout();
  // A picture with no pixels, or too large for its size field, is not begun.
  if (!layout.Fits) {
    NoteFileFault(name, "a picture of " + std::to_string(layout.Width) + " x " +
                            std::to_string(layout.Height) + " pixels cannot be written");
    ReportError(kErrorPictureFailed);
  }
  std::FILE* file = BeginOutputFile(name, kErrorPictureFailed);
  // The chunks are large already; unbuffered, each goes out as one write.
  std::setvbuf(file, nullptr, _IONBF, 0);
  FilePictureSink sink(file);
  if (!DrawPicture(cave, level, rows, layout, sink)) OutputFileFailed();  // a full disk, say
  FinishOutputFile();
}

}  // namespace

int32_t ModifyColorSlot(int32_t slot, ItemCode item, int32_t cave) {
  if (slot < 0 || slot >= kColorSlots) return 0;
  if (cave < 0 || cave > kScratchCave) return slot;
  const CaveRecord& record = CaveTable[cave];
  const int32_t mode = Settings.ColorModificationMode;
  if (item == Dirt) {
    bool exchange = false;
    if (mode == 2 || mode == 4) exchange = record.HasAmoeba;
    if (mode == 3 || mode == 5) exchange = record.HasAmoeba || record.HasSlime;
    return exchange ? kDirtExchange[slot] : slot;
  }
  if ((item == Amoeba || item == Slime) && (mode == 2 || mode == 3)) {
    return kAmoebaSlimeExchange[slot];
  }
  return slot;
}

std::string CaveNumberText(int32_t number) {
  std::string text = std::to_string(number);
  if (number >= 0 && number < 10) text.insert(0, 1, '0');
  return text;
}

std::string LevelNumberText(int32_t number) { return std::to_string(number); }

std::string CavePictureName(int32_t cave, int32_t level) {
  std::string name = BaseName + "_cave" + CaveNumberText(cave + 1);
  if (GameInfo.Levels > 1) name += "_level" + LevelNumberText(level + 1);
  return name + ".bmp";
}

PictureLayout CurrentPictureLayout() {
  PictureLayout layout;
  layout.Width = std::max<int64_t>(0, Settings.PictureWidth);
  layout.Height = std::max<int64_t>(0, Settings.PictureHeight);
  if (layout.Width < 1 || layout.Height < 1) return layout;  // a picture with no pixels
  if (layout.Width > kMaxDimension || layout.Height > kMaxDimension) return layout;
  layout.RowSize = (layout.Width * 3 + 3) / 4 * 4;
  // Checked before multiplying: for the largest frames the product exceeds even 64 bits.
  if (layout.RowSize > (kMaxFileSize - kBmpHeaderSize) / layout.Height) {
    return layout;
  }
  layout.ImageSize = layout.RowSize * layout.Height;
  layout.FileSize = kBmpHeaderSize + layout.ImageSize;
  layout.Fits = true;
  return layout;
}

void PrepareCaveItemRows(int32_t cave, CaveItemRows& rows) {
  std::memset(&rows, 0, sizeof rows);
  if (!IsTableCave(cave)) return;
  const Rgb* colors = CaveTable[cave].ColorSet;
  for (ItemCode item = 0; item <= kItemCount; ++item) {
    // The five colours of this item's slots after the exchanges; the extra entry is all slot 0.
    uint8_t slot_bgr[kColorSlots][3];
    for (int32_t slot = 0; slot < kColorSlots; ++slot) {
      const int32_t painted = item < kItemCount ? ModifyColorSlot(slot, item, cave) : 0;
      PutBgr(slot_bgr[slot], colors[painted]);
    }
    const std::string empty;
    const std::string& picture = item < kItemCount ? ItemGraphics[item] : empty;
    for (int row = 0; row < ItemPixels; ++row) {
      for (int column = 0; column < ItemPixels; ++column) {
        const size_t at = static_cast<size_t>(row * ItemPixels + column);
        const int32_t slot = SlotOfChar(at < picture.size() ? picture[at] : '0');
        std::memcpy(&rows.Pixels[item][row][column * 3], slot_bgr[slot], 3);
      }
    }
  }
  PutBgr(rows.Frame, colors[0]);
}

bool DrawCavePicture(int32_t cave, int32_t level, PictureSink& sink) {
  if (!IsTableCave(cave) || !IsTableLevel(level)) return false;
  CaveItemRows rows;
  PrepareCaveItemRows(cave, rows);
  return DrawPicture(cave, level, rows, CurrentPictureLayout(), sink);
}

void WriteCavePicture(int32_t cave, int32_t level) {
  if (!IsTableCave(cave) || !IsTableLevel(level)) ReportError(kErrorPictureFailed);
  CaveItemRows rows;
  PrepareCaveItemRows(cave, rows);
  WriteLevelPicture(cave, level, rows);
}

void WriteCavePictures() {
  ConsoleWrite("Creating pics of caves ");
  // The reader holds Caves and Levels to the table; the loops hold to it as well.
  const int32_t caves = std::min(GameInfo.Caves, MaxCaves);
  const int32_t levels = std::min(GameInfo.Levels, MaxLevels);
  CaveItemRows rows;
  for (int32_t cave = 0; cave < caves; ++cave) {
    PrepareCaveItemRows(cave, rows);  // the same for every level of the cave
    for (int32_t level = 0; level < levels; ++level) {
      if (Settings.ConvertAllLevels || level == 0) WriteLevelPicture(cave, level, rows);
    }
    std::string number = " ";
    number += std::to_string(cave + 1);
    ConsoleWrite(number);
  }
  ConsoleWrite(".\n");
  LogWriteLine("BMP pics created.");
}

}  // namespace cavalith
