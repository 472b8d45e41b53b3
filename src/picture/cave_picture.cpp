// Cave pictures.
#include "picture/cave_picture.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/messages.h"
#include "driver/run_sequence.h"
#include "driver/output_files.h"
#include "driver/platform.h"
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
  // When holds_picture is set, chunk holds the whole file of the picture drawn last, from these
  // item rows, cells and sizes: a level with the same cells as the one before it (the levels
  // of a map cave) is not drawn again.
  bool holds_picture = false;
  size_t picture_size = 0;
  CaveItemRows rows;
  LevelGrid cells;
  int64_t width = 0, height = 0, border = 0;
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
template <int kBytes>
void DrawWholeCellRow(char* out, const int32_t* cells, int item_row,
                      const CellPixels<kBytes>& rows) {
  constexpr int kCellRowBytes = ItemPixels * kBytes;
  for (int column = 0; column < CaveWidth; ++column) {
    const int32_t item = cells[column];
    const int entry = (item >= 0 && item < kItemCount) ? item : kItemCount;
    std::memcpy(out + column * kCellRowBytes, rows.Pixels[entry][item_row], kCellRowBytes);
  }
}

// Copies the pixel columns first_column .. end_column - 1 (of the 640 columns of the cells) of
// pixel row item_row of a row of cells to out; the outer cells may be cut.
template <int kBytes>
void DrawCellColumns(char* out, const int32_t* cells, int item_row, int64_t first_column,
                     int64_t end_column, const CellPixels<kBytes>& rows) {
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
    std::memcpy(out, rows.Pixels[entry][item_row] + offset * kBytes,
                static_cast<size_t>(count) * kBytes);
    out += count * kBytes;
    column += count;
  }
}

// Where the cells lie in a picture of the layout: pixels outside [x_lo, x_hi) x [y_lo, y_hi)
// are frame; inside, pixel (x, y) is pixel (x - border, y - border) of the cells. A negative
// border has no frame and cuts the outer cells.
struct CellWindow {
  int64_t width, height, border, x_lo, x_hi, y_lo, y_hi;
};

CellWindow CellWindowOf(const PictureLayout& layout) {
  CellWindow w;
  w.width = layout.Width;
  w.height = layout.Height;
  w.border = Settings.BorderWidth;
  w.x_lo = std::max<int64_t>(0, w.border);
  w.x_hi = std::max(w.x_lo, std::min({w.width, w.width - w.border, w.border + kCellsWidth}));
  w.y_lo = std::max<int64_t>(0, w.border);
  w.y_hi = std::max(w.y_lo, std::min({w.height, w.height - w.border, w.border + kCellsHeight}));
  return w;
}

// Fills row with width pixels in the frame colour; the rest of it stays as it is.
template <int kBytes>
void FillFrameRow(std::vector<char>& row, int64_t width, const CellPixels<kBytes>& rows) {
  for (int64_t x = 0; x < width; ++x) {
    std::memcpy(&row[static_cast<size_t>(x) * kBytes], rows.Frame, kBytes);
  }
}

// Draws the width pixels of picture row y (0 the top) of a level into out; frame_row holds a
// whole row in the frame colour.
template <int kBytes>
void DrawPixelRow(char* out, int64_t y, const CellWindow& w, const char* frame_row,
                  const LevelGrid& cells, const CellPixels<kBytes>& rows) {
  const size_t row_bytes = static_cast<size_t>(w.width) * kBytes;
  if (y < w.y_lo || y >= w.y_hi) {
    std::memcpy(out, frame_row, row_bytes);
    return;
  }
  const size_t left_bytes = static_cast<size_t>(w.x_lo) * kBytes;
  const size_t right_start = static_cast<size_t>(w.x_hi) * kBytes;
  const int64_t r = y - w.border;
  std::memcpy(out, frame_row, left_bytes);
  DrawCellColumns(out + left_bytes, cells[r / ItemPixels], static_cast<int>(r % ItemPixels),
                  w.x_lo - w.border, w.x_hi - w.border, rows);
  std::memcpy(out + right_start, frame_row + right_start, row_bytes - right_start);
}

// Writes the whole BMP file into sink from prepared rows. The cave and level must lie in the
// table. False when the layout does not fit or the sink refused bytes.
bool DrawPicture(int32_t cave, int32_t level, const CaveItemRows& rows,
                 const PictureLayout& layout, PictureSink& sink) {
  DrawBuffers& buffers = draw_buffers;
  if (!layout.Fits) return false;
  const LevelGrid& cells = CaveCells[cave][level];
  if (buffers.holds_picture && buffers.width == layout.Width && buffers.height == layout.Height &&
      buffers.border == Settings.BorderWidth &&
      std::memcmp(&buffers.rows, &rows, sizeof rows) == 0 &&
      std::memcmp(buffers.cells, cells, sizeof cells) == 0) {
    return sink.Write(buffers.chunk.data(), buffers.picture_size);
  }
  buffers.holds_picture = false;
  const size_t row_size = static_cast<size_t>(layout.RowSize);
  // Room for the whole picture up to the chunk size, and for one row at least.
  const size_t capacity = std::max(row_size + kBmpHeaderSize,
                                   std::min(kChunkSize, static_cast<size_t>(layout.FileSize)));
  if (buffers.chunk.size() < capacity) buffers.chunk.resize(capacity);
  char* const chunk = buffers.chunk.data();
  PutHeaders(chunk, layout);
  size_t used = kBmpHeaderSize;

  const CellWindow window = CellWindowOf(layout);
  const size_t pixel_bytes = static_cast<size_t>(layout.Width) * 3;
  buffers.frame_row.assign(row_size, 0);  // the filling of each row stays 0
  FillFrameRow(buffers.frame_row, layout.Width, rows);
  for (int64_t y = layout.Height - 1; y >= 0; --y) {  // the bottom row first
    if (used + row_size > capacity) {
      if (!sink.Write(chunk, used)) return false;
      used = 0;
    }
    char* const out = chunk + used;
    DrawPixelRow(out, y, window, buffers.frame_row.data(), cells, rows);
    std::memcpy(out + pixel_bytes, buffers.frame_row.data() + pixel_bytes,
                row_size - pixel_bytes);
    used += row_size;
  }
  if (used == static_cast<size_t>(layout.FileSize)) {  // the whole file in one chunk
    buffers.holds_picture = true;
    buffers.picture_size = used;
    std::memcpy(&buffers.rows, &rows, sizeof rows);
    std::memcpy(buffers.cells, cells, sizeof cells);
    buffers.width = layout.Width;
    buffers.height = layout.Height;
    buffers.border = Settings.BorderWidth;
  }
  return sink.Write(chunk, used);
}

// The colours of a cave for its PNG: the distinct colours of its ColorSet in slot order, and
// the item rows in their indexes.
struct CaveColorIndexes {
  CellPixels<1> rows;
  std::vector<uint32_t> colors;
};

// Fills indexes for one cave from the BGR rows: each pixel becomes the index of its colour.
void PrepareColorIndexes(int32_t cave, const CaveItemRows& bgr, CaveColorIndexes& indexes) {
  const Rgb* const set = CaveTable[cave].ColorSet;
  indexes.colors.clear();
  for (int slot = 0; slot < kColorSlots; ++slot) {
    const uint32_t color = set[slot] & 0xFFFFFF;
    if (std::find(indexes.colors.begin(), indexes.colors.end(), color) == indexes.colors.end()) {
      indexes.colors.push_back(color);
    }
  }
  auto index_of = [&](const uint8_t* pixel) {
    const uint32_t color = uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
    const auto at = std::find(indexes.colors.begin(), indexes.colors.end(), color);
    return static_cast<uint8_t>(at - indexes.colors.begin());
  };
  for (int item = 0; item <= kItemCount; ++item) {
    for (int row = 0; row < ItemPixels; ++row) {
      for (int column = 0; column < ItemPixels; ++column) {
        indexes.rows.Pixels[item][row][column] = index_of(&bgr.Pixels[item][row][column * 3]);
      }
    }
  }
  indexes.rows.Frame[0] = index_of(bgr.Frame);
}

// Writes the whole PNG file into sink: the picture of the same pixels as the BMP, indexed,
// with only the colours that it shows in its palette. The cave and level must lie in the
// table. False when the layout does not fit or the sink refused bytes.
bool DrawPng(int32_t cave, int32_t level, const CaveItemRows& bgr, const PictureLayout& layout,
             const PngCompression& compression, PictureSink& sink) {
  if (!layout.Fits) return false;
  CaveColorIndexes indexes;
  PrepareColorIndexes(cave, bgr, indexes);
  const CellWindow window = CellWindowOf(layout);
  const LevelGrid& cells = CaveCells[cave][level];
  const size_t width = static_cast<size_t>(layout.Width);
  std::vector<char> frame_row(width), row(width);
  FillFrameRow(frame_row, layout.Width, indexes.rows);

  // The colours shown: the frame's when any frame pixel is, and those of the cell rows.
  bool shown[kColorSlots] = {};
  if (window.x_lo > 0 || window.x_hi < window.width || window.y_lo > 0 ||
      window.y_hi < window.height) {
    shown[indexes.rows.Frame[0]] = true;
  }
  for (int64_t y = window.y_lo; y < window.y_hi; ++y) {
    DrawPixelRow(row.data(), y, window, frame_row.data(), cells, indexes.rows);
    for (char index : row) shown[static_cast<uint8_t>(index)] = true;
  }
  // The palette keeps the order of the slots; the rows take the new indexes.
  std::vector<uint32_t> palette;
  uint8_t renumber[kColorSlots] = {};
  for (size_t i = 0; i < indexes.colors.size(); ++i) {
    if (!shown[i]) continue;
    renumber[i] = static_cast<uint8_t>(palette.size());
    palette.push_back(indexes.colors[i]);
  }
  for (auto& item : indexes.rows.Pixels) {
    for (auto& item_row : item) {
      for (uint8_t& index : item_row) index = renumber[index];
    }
  }
  indexes.rows.Frame[0] = renumber[indexes.rows.Frame[0]];
  FillFrameRow(frame_row, layout.Width, indexes.rows);

  PngWriter png(sink);
  if (!png.Begin(layout.Width, layout.Height, palette, compression)) return false;
  for (int64_t y = 0; y < layout.Height; ++y) {  // the top row first
    DrawPixelRow(row.data(), y, window, frame_row.data(), cells, indexes.rows);
    if (!png.WriteRow(reinterpret_cast<const uint8_t*>(row.data()))) return false;
  }
  return png.Finish();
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

// Names, checks, writes and finishes one picture, whose bytes draw writes into the sink it is
// given. Error 11.
void WriteLevelPicture(int32_t cave, int32_t level,
                       const std::function<bool(const PictureLayout&, PictureSink&)>& draw) {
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
  if (!draw(layout, sink)) OutputFileFailed();  // a full disk, say
  FinishOutputFile();
}

void WriteBmpPicture(int32_t cave, int32_t level, const CaveItemRows& rows) {
  WriteLevelPicture(cave, level, [&](const PictureLayout& layout, PictureSink& sink) {
    return DrawPicture(cave, level, rows, layout, sink);
  });
}

size_t png_encoder_limit = 0;

// One picture of the run as the encoders hand it over.
struct EncodedPicture {
  int32_t cave = 0;
  int32_t level = 0;
  bool done = false;           // encoded (or failed)
  bool ok = false;             // encoded in full
  bool out_of_memory = false;  // the encoding ran out of memory
  const char* fault = nullptr; // why the encoding failed, when it did
  // The same cave as the picture before it in the run, with the same cells (the levels of a
  // map cave): the same bytes, so it is not encoded again.
  bool same_as_previous = false;
  std::string bytes;
};

// Compression takes most of a PNG's time, so the PNGs of a run are encoded into memory on
// worker threads, a few pictures ahead of the writing. The writing stays on the caller's thread
// in the run's order, so one picture file is open at a time and the progress comes in order.
class PngEncoders {
 public:
  explicit PngEncoders(std::vector<EncodedPicture> pictures) : pictures_(std::move(pictures)) {
    for (size_t i = 1; i < pictures_.size(); ++i) {
      const EncodedPicture& before = pictures_[i - 1];
      EncodedPicture& picture = pictures_[i];
      picture.same_as_previous =
          picture.cave == before.cave &&
          std::memcmp(CaveCells[picture.cave][picture.level], CaveCells[before.cave][before.level],
                      sizeof(LevelGrid)) == 0;
    }
    const size_t count = std::min(PngEncoderCount(), pictures_.size());
    ahead_ = 2 * std::max<size_t>(1, count);
    threads_.reserve(count);  // no room: out of memory before any thread runs
    // An interruption is handled by the writing thread only, which knows the file in progress.
    StartThreadsWithoutInterrupts([&] {
      try {
        for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
      } catch (...) {
        // The system gave fewer threads (or none), or no room for one: the threads that run
        // encode every picture, and Take encodes them itself when none runs.
      }
    });
  }
  // Stops the workers after the picture each is encoding, also when an error ends the run.
  ~PngEncoders() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PngEncoders(const PngEncoders&) = delete;
  PngEncoders& operator=(const PngEncoders&) = delete;

  // Waits for picture i (taken in order) and hands it over.
  // Out of memory in an encoder ends the run as anywhere else, from this thread.
  EncodedPicture Take(size_t i) {
    if (threads_.empty()) Encode(pictures_[i]);
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return pictures_[i].done; });
    taken_ = i + 1;
    room_.notify_all();
    if (pictures_[i].out_of_memory) throw std::bad_alloc();
    EncodedPicture picture = std::move(pictures_[i]);
    if (picture.same_as_previous) {
      picture.ok = kept_ok_;
      picture.fault = kept_fault_;
      picture.bytes = kept_bytes_;
    } else if (i + 1 < pictures_.size() && pictures_[i + 1].same_as_previous) {
      kept_ok_ = picture.ok;
      kept_fault_ = picture.fault;
      kept_bytes_ = picture.bytes;
    }
    return picture;
  }

 private:

  void Work() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] {
          return stop_ || next_ >= pictures_.size() || next_ < taken_ + ahead_;
        });
        if (stop_ || next_ >= pictures_.size()) return;
        i = next_++;
      }
      Encode(pictures_[i]);  // only this worker touches it until done
    }
  }

  // A picture the same as the one before it is not encoded: Take hands over the bytes of that.
  void Encode(EncodedPicture& picture) {
    if (!picture.same_as_previous) {
      try {
        CaveItemRows rows;
        PrepareCaveItemRows(picture.cave, rows);
        MemoryPictureSink sink;
        picture.ok = DrawPng(picture.cave, picture.level, rows, CurrentPictureLayout(),
                             PngCompression(), sink);
        picture.bytes = std::move(sink.Bytes);
        if (!picture.ok) picture.fault = "the PNG encoder failed";
      } catch (const std::bad_alloc&) {
        picture.out_of_memory = true;  // an exception must not leave a worker thread
        picture.bytes = std::string();
      } catch (...) {
        picture.ok = false;
        picture.fault = "the PNG encoder failed";
        picture.bytes = std::string();
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      picture.done = true;
    }
    ready_.notify_all();
  }

  std::vector<EncodedPicture> pictures_;
  // The bytes of the picture taken last, when the next one is the same.
  bool kept_ok_ = false;
  const char* kept_fault_ = nullptr;
  std::string kept_bytes_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a picture is done
  std::condition_variable room_;   // a picture was taken, or the workers are to stop
  size_t next_ = 0;                // the next picture to encode
  size_t taken_ = 0;               // the pictures before it have been taken
  // Pictures encoded ahead of the writing, at most: bounds the memory for large frames.
  size_t ahead_ = 2;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// Writes a picture that the encoders have made. Error 11.
void WriteEncodedPicture(const EncodedPicture& picture) {
  WriteLevelPicture(picture.cave, picture.level, [&](const PictureLayout&, PictureSink& sink) {
    // A failed encoding is reported with its own reason, not with a stale errno.
    if (!picture.ok) OutputFileFailed(picture.fault != nullptr ? picture.fault : "");
    return sink.Write(picture.bytes.data(), picture.bytes.size());
  });
}

// The pictures of the run in their order: the levels of a cave one after the other.
std::vector<EncodedPicture> RunPictures(int32_t caves, int32_t levels) {
  std::vector<EncodedPicture> pictures;
  for (int32_t cave = 0; cave < caves; ++cave) {
    for (int32_t level = 0; level < levels; ++level) {
      if (Settings.ConvertAllLevels || level == 0) {
        EncodedPicture picture;
        picture.cave = cave;
        picture.level = level;
        pictures.push_back(std::move(picture));
      }
    }
  }
  return pictures;
}

void ShowCaveNumber(int32_t cave) {
  std::string number = " ";
  number += std::to_string(cave + 1);
  ConsoleWrite(number);
}

}  // namespace

void SetPngEncoderLimit(size_t limit) { png_encoder_limit = limit; }

size_t PngEncoderCount() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return png_encoder_limit > 0 ? std::min(cores, png_encoder_limit) : cores;
}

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
  return name + "." + Settings.PictureFormat;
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

bool DrawCavePng(int32_t cave, int32_t level, PictureSink& sink,
                 const PngCompression& compression) {
  if (!IsTableCave(cave) || !IsTableLevel(level)) return false;
  CaveItemRows rows;
  PrepareCaveItemRows(cave, rows);
  return DrawPng(cave, level, rows, CurrentPictureLayout(), compression, sink);
}

void WriteCavePicture(int32_t cave, int32_t level) {
  if (!IsTableCave(cave) || !IsTableLevel(level)) ReportError(kErrorPictureFailed);
  CaveItemRows rows;
  PrepareCaveItemRows(cave, rows);
  if (Settings.PictureFormat == "png") {
    WriteLevelPicture(cave, level, [&](const PictureLayout& layout, PictureSink& sink) {
      return DrawPng(cave, level, rows, layout, PngCompression(), sink);
    });
  } else {
    WriteBmpPicture(cave, level, rows);
  }
}

void WriteCavePictures() {
  ConsoleWrite("Creating pics of caves ");
  // The reader holds Caves and Levels to the table; the loops hold to it as well.
  const int32_t caves = std::min(GameInfo.Caves, MaxCaves);
  const int32_t levels = std::min(GameInfo.Levels, MaxLevels);
  if (Settings.PictureFormat == "png") {
    PngEncoders encoders(RunPictures(caves, levels));
    size_t next = 0;
    for (int32_t cave = 0; cave < caves; ++cave) {
      for (int32_t level = 0; level < levels; ++level) {
        if (Settings.ConvertAllLevels || level == 0) WriteEncodedPicture(encoders.Take(next++));
      }
      ShowCaveNumber(cave);
    }
  } else {
    CaveItemRows rows;
    for (int32_t cave = 0; cave < caves; ++cave) {
      PrepareCaveItemRows(cave, rows);  // the same for every level of the cave
      for (int32_t level = 0; level < levels; ++level) {
        if (Settings.ConvertAllLevels || level == 0) WriteBmpPicture(cave, level, rows);
      }
      ShowCaveNumber(cave);
    }
  }
  ConsoleWrite(".\n");
  LogWriteLine("BMP pics created.");
}

}  // namespace cavalith
