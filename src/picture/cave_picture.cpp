// Cave pictures: the picture loop, which names, writes and finishes each picture in order.
#include "picture/cave_picture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "picture/bmp_file.h"
#include "picture/bmp_writers.h"
#include "picture/cave_png.h"
#include "picture/file_sink.h"
#include "picture/png_encoders.h"
#include "report/fault.h"

namespace cavalith {

namespace {

[[noreturn]] void PictureFailed(const std::string& name, const std::string& reason) {
  Raise(ErrorCode::kPictureFailed, FileFaultPlace(name, reason));
}

// The pictures of the run in their order, for the encoders.
std::vector<EncodedPicture> RunPictures(const RunPlan& plan) {
  std::vector<EncodedPicture> pictures;
  for (const RunPlan::Picture& at : plan.Pictures) {
    EncodedPicture picture;
    picture.cave = at.Cave;
    picture.level = at.Level;
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

void ShowCaveNumber(MessageSink& sink, int32_t cave) {
  std::string number = " ";
  number += std::to_string(cave + 1);
  sink.Progress(number);
}

// The BMPs of the plan, each put in place in the run's order, the cave's number shown once its
// levels are. With more than one thread they are drawn and written ahead on writer threads; from
// the first picture that fails ahead of its turn on, the writers are stopped, and every picture is
// drawn and written here in its turn, as with one thread.
void WriteBmps(const PictureSources& sources, const RunPlan& plan, const PictureLayout& layout,
               RunFiles& files, MessageSink& sink, size_t threads) {
  const std::vector<RunPlan::Picture>& order = plan.Pictures;
  const int32_t caves = PicturedCaves(sources.game.GameInfo);
  std::unique_ptr<BmpWriters> writers;
  if (threads > 1 && layout.Fits && order.size() > 1) {
    writers = std::make_unique<BmpWriters>(sources, plan, layout, files, threads);
  }
  BmpDrawer drawer;
  CaveItemRows rows;
  int32_t rows_cave = -1;  // the cave rows holds
  size_t next = 0;
  for (int32_t cave = 0; cave < caves; ++cave) {
    for (; next < order.size() && order[next].Cave == cave; ++next) {
      if (writers != nullptr) {
        WrittenBmp picture = writers->Take(next);
        if (picture.file != nullptr) {
          if (picture.drawn && picture.file->ok() && picture.file->Commit()) continue;
          picture = WrittenBmp();  // thrown away, its room given back, before the writers'
          writers.reset();
        }
      }
      // The same for every level of the cave.
      if (rows_cave != cave) {
        PrepareCaveItemRows(sources.game.CaveTable[cave], sources.graphics,
                            sources.settings.ColorModificationMode, rows);
        rows_cave = cave;
      }
      const LevelGrid& cells = sources.game.CaveCells[cave][order[next].Level];
      WriteLevelPicture(order[next].FileName, layout, files, [&](PictureSink& out) {
        return drawer.DrawBmp(cells, rows, layout, sources.settings.BorderWidth, out);
      });
    }
    ShowCaveNumber(sink, cave);
  }
}

}  // namespace

void WriteLevelPicture(const std::string& name, const PictureLayout& layout, RunFiles& files,
                       const std::function<bool(PictureSink&)>& draw) {
  // A picture with no pixels, or too large for its size field, is not begun.
  if (!layout.Fits) {
    PictureFailed(name, "a picture of " + std::to_string(layout.Width) + " x " +
                            std::to_string(layout.Height) + " pixels cannot be written");
  }
  OutputFile file(files, name, OutputBuffering::kUnbuffered);
  if (!file.ok()) PictureFailed(name, file.Reason());
  FilePictureSink sink(file);
  // A full disk, say; or an encoding that failed, with its own reason.
  if (!draw(sink) && file.ok()) file.Fail("the picture could not be drawn");
  if (!file.ok() || !file.Commit()) PictureFailed(name, file.Reason());
}

void WriteCavePictures(const PictureSources& sources, const RunPlan& plan, RunFiles& files,
                       MessageSink& sink, size_t encoder_threads) {
  sink.Progress("Creating pics of caves ");
  const SettingsRecord& settings = sources.settings;
  const PictureLayout layout = PictureLayoutOf(settings);
  // Every cave shows its number once its levels are written, also a cave with none listed.
  const int32_t caves = PicturedCaves(sources.game.GameInfo);
  const std::vector<RunPlan::Picture>& order = plan.Pictures;
  if (settings.PictureFormat == PictureFormat::kPng) {
    // One encoder per processor, as few as the pictures' memory allows.
    const size_t threads = std::min(encoder_threads, PngEncoderMemoryLimit(layout));
    PngEncoders encoders(RunPictures(plan), sources, threads);
    size_t next = 0;
    for (int32_t cave = 0; cave < caves; ++cave) {
      for (; next < order.size() && order[next].Cave == cave; ++next) {
        const EncodedPicture picture = encoders.Take(next);
        WriteLevelPicture(order[next].FileName, layout, files, [&](PictureSink& out) {
          // A failed encoding is reported with its own reason.
          if (!picture.ok) {
            PictureFailed(order[next].FileName,
                          picture.fault != nullptr ? picture.fault : "the PNG encoder failed");
          }
          out.Expect(picture.bytes.size());
          return out.Write(picture.bytes.data(), picture.bytes.size());
        });
      }
      ShowCaveNumber(sink, cave);
    }
  } else {
    WriteBmps(sources, plan, layout, files, sink,
              std::min(encoder_threads, BmpWriters::kMostThreads));
  }
  sink.Progress(".\n");
  sink.LogLine(settings.PictureFormat == PictureFormat::kPng ? "PNG pics created."
                                                             : "BMP pics created.");
}

}  // namespace cavalith
