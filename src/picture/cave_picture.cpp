// Cave pictures: the picture loop, which names, writes and finishes each picture in order.
#include "picture/cave_picture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/output_files.h"
#include "base/run_names.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_info.h"
#include "picture/bmp_file.h"
#include "picture/cave_png.h"
#include "picture/picture_order.h"
#include "picture/png_encoders.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

// Writes into the output file begun by WriteLevelPicture.
class FilePictureSink : public PictureSink {
 public:
  explicit FilePictureSink(PendingOutputFile& file) : file_(file) {}
  bool Write(const char* data, size_t size) override {
    return std::fwrite(data, 1, size, file_.File()) == size;
  }
  void Expect(size_t size) override { file_.Reserve(size); }

 private:
  PendingOutputFile& file_;
};

void WriteBmpPicture(int32_t cave, int32_t level, const CaveItemRows& rows) {
  WriteLevelPicture(cave, level, [&](const PictureLayout& layout, PictureSink& sink) {
    return DrawBmp(cave, level, rows, layout, sink);
  });
}

// Writes a picture that the encoders have made. Error 11.
void WriteEncodedPicture(const EncodedPicture& picture) {
  WriteLevelPicture(picture.cave, picture.level, [&](const PictureLayout&, PictureSink& sink) {
    // A failed encoding is reported with its own reason, not with a stale errno.
    if (!picture.ok) OutputFileFailed(picture.fault != nullptr ? picture.fault : "");
    sink.Expect(picture.bytes.size());
    return sink.Write(picture.bytes.data(), picture.bytes.size());
  });
}

// The pictures of the run in their order, for the encoders.
std::vector<EncodedPicture> RunPictures(const std::vector<CaveLevel>& order) {
  std::vector<EncodedPicture> pictures;
  for (const CaveLevel& at : order) {
    EncodedPicture picture;
    picture.cave = at.Cave;
    picture.level = at.Level;
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

void ShowCaveNumber(int32_t cave) {
  std::string number = " ";
  number += std::to_string(cave + 1);
  ConsoleWrite(number);
}

}  // namespace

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
  PendingOutputFile file(name, kErrorPictureFailed);
  // The chunks are large already; unbuffered, each goes out as one write.
  std::setvbuf(file.File(), nullptr, _IONBF, 0);
  FilePictureSink sink(file);
  if (!draw(layout, sink)) OutputFileFailed();  // a full disk, say
  file.Commit();
}

std::string CaveNumberText(int32_t number) {
  std::string text = std::to_string(number);
  if (number >= 0 && number < 10) text.insert(0, 1, '0');
  return text;
}

std::string CavePictureName(int32_t cave, int32_t level) {
  std::string name = BaseName + "_cave" + CaveNumberText(cave + 1);
  if (GameInfo.Levels > 1) name += "_level" + std::to_string(level + 1);
  return name + "." + Settings.PictureFormat;
}

void WriteCavePictures() {
  ConsoleWrite("Creating pics of caves ");
  // Every cave shows its number once its levels are written, also a cave with none listed.
  const int32_t caves = PicturedCaves();
  const std::vector<CaveLevel> order = PicturedLevels(LevelOrder::kCavesFirst);
  size_t next = 0;
  if (Settings.PictureFormat == "png") {
    PngEncoders encoders(RunPictures(order));
    for (int32_t cave = 0; cave < caves; ++cave) {
      for (; next < order.size() && order[next].Cave == cave; ++next) {
        WriteEncodedPicture(encoders.Take(next));
      }
      ShowCaveNumber(cave);
    }
  } else {
    CaveItemRows rows;
    for (int32_t cave = 0; cave < caves; ++cave) {
      PrepareCaveItemRows(cave, rows);  // the same for every level of the cave
      for (; next < order.size() && order[next].Cave == cave; ++next) {
        WriteBmpPicture(cave, order[next].Level, rows);
      }
      ShowCaveNumber(cave);
    }
  }
  ConsoleWrite(".\n");
  LogWriteLine("BMP pics created.");
}

}  // namespace cavalith
