// Cave pictures: the picture loop, which names, writes and finishes each picture in order.
#include "picture/cave_picture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/ordered_work.h"
#include "base/platform.h"
#include "picture/bmp_file.h"
#include "picture/cave_png.h"
#include "picture/file_sink.h"
#include "report/fault.h"

namespace cavalith {

namespace {

[[noreturn]] void PictureFailed(const std::string& name, const std::string& reason) {
  Raise(ErrorCode::kPictureFailed, FileFaultPlace(name, reason));
}

void ShowCaveNumber(MessageSink& sink, int32_t cave) {
  std::string number = " ";
  number += std::to_string(cave + 1);
  sink.Progress(number);
}

// The bytes an encoder holds while it encodes a picture of layout: the deflate encoder takes its
// input half a megabyte at a time and needs about 24 bytes for each byte of a piece; the rows
// come at most 4 bits a pixel (five colours at the most); its own buffers come on top, and the
// picture it makes, at most about the size of its rows.
uint64_t PngEncodingBytes(const PictureLayout& layout) {
  constexpr uint64_t kPiece = uint64_t{512} << 10;
  constexpr uint64_t kPerByte = 24;
  constexpr uint64_t kFixed = uint64_t{2} << 20;
  if (!layout.Fits) return kFixed;
  const uint64_t rows =
      static_cast<uint64_t>(layout.Width + 1) / 2 * static_cast<uint64_t>(layout.Height);
  return kFixed + kPerByte * std::min(rows, kPiece) + rows / 4;
}

// One PNG of the run, encoded into memory ahead of its writing.
struct EncodedPicture {
  bool ok = false;  // encoded in full
  // The same cave as the picture before it in the run, with the same cells (the levels of a
  // map cave): the same bytes, so it is not encoded again.
  bool same_as_previous = false;
  std::string bytes;
};

// The PNGs of the plan, encoded ahead on the run's worker threads (compression takes most of a
// PNG's time) as far as their memory fits in the run's budget, and written here in the run's
// order, so that one picture file is open at a time and the progress comes in order.
void WritePngs(const PictureSources& sources, const RunPlan& plan, const PictureLayout& layout,
               RunFiles& files, MessageSink& sink, size_t threads) {
  const std::vector<RunPlan::Picture>& order = plan.Pictures;
  const Game& game = sources.game;
  std::vector<bool> same_as_previous(order.size(), false);
  for (size_t i = 1; i < order.size(); ++i) {
    same_as_previous[i] =
        order[i].Cave == order[i - 1].Cave &&
        std::memcmp(game.CaveCells[order[i].Cave][order[i].Level],
                    game.CaveCells[order[i - 1].Cave][order[i - 1].Level], sizeof(LevelGrid)) == 0;
  }
  const uint64_t encoding = PngEncodingBytes(layout);
  WorkPlan<EncodedPicture> work;
  work.Count = order.size();
  work.Threads = threads;
  work.Account = HeldBytes::kPictures;
  work.Cost = [&](size_t i) { return same_as_previous[i] ? 0 : encoding; };
  work.Held = [](const EncodedPicture& picture) { return picture.bytes.size(); };
  work.Make = [&](size_t i) {
    EncodedPicture picture;
    picture.same_as_previous = same_as_previous[i];
    if (picture.same_as_previous) return picture;
    try {
      const CaveRecord& cave = game.CaveTable[order[i].Cave];
      CaveItemRows rows;
      PrepareCaveItemRows(cave, sources.graphics, sources.settings.ColorModificationMode, rows);
      MemoryPictureSink out;
      picture.ok = DrawPng(cave, game.CaveCells[order[i].Cave][order[i].Level], rows, layout,
                           sources.settings.BorderWidth, PngCompression(), out);
      picture.bytes = std::move(out.Bytes);
    } catch (const std::bad_alloc&) {
      throw;  // out of memory ends the run as anywhere else, from the writing thread
    } catch (...) {
      picture.ok = false;
      picture.bytes = std::string();
    }
    return picture;
  };
  OrderedWork<EncodedPicture> encoders(std::move(work), files.Budget());
  // The bytes of the picture taken last, when the next one is the same.
  EncodedPicture kept;
  const int32_t caves = PicturedCaves(game.GameInfo);
  size_t next = 0;
  for (int32_t cave = 0; cave < caves; ++cave) {
    for (; next < order.size() && order[next].Cave == cave; ++next) {
      EncodedPicture picture = encoders.Take(next);
      if (picture.same_as_previous) {
        picture = kept;
      } else if (next + 1 < order.size() && same_as_previous[next + 1]) {
        kept = picture;
      }
      WriteLevelPicture(order[next].FileName, layout, files, [&](PictureSink& out) {
        // A failed encoding is reported with its own reason.
        if (!picture.ok) PictureFailed(order[next].FileName, "the PNG encoder failed");
        out.Expect(picture.bytes.size());
        return out.Write(picture.bytes.data(), picture.bytes.size());
      });
    }
    ShowCaveNumber(sink, cave);
  }
}

// One BMP of the run as it was made ahead: its file made and written, not yet named; or
// nothing, when it is to be made in its turn (no turn ahead was free, its name leads to a
// device or a pipe, or there was no memory for it).
struct WrittenBmp {
  TurnAhead turn;                    // the run's leave to make it ahead (returned after file)
  std::unique_ptr<OutputFile> file;  // null: to be made in its turn
  bool drawn = false;                // DrawBmp wrote the whole picture into file
};

// Makes BMP i of the plan ahead of its turn, when the run has a turn ahead for it.
WrittenBmp WriteBmpAhead(const PictureSources& sources, const RunPlan& plan,
                         const PictureLayout& layout, RunFiles& files, size_t i) {
  WrittenBmp picture;
  try {
    picture.turn = TurnAhead::Take(files);
    if (!picture.turn.held()) return picture;  // the run's turns ahead are all taken
    const RunPlan::Picture& at = plan.Pictures[i];
    auto file = std::make_unique<OutputFile>(files, at.FileName, OutputBuffering::kUnbuffered,
                                             OutputTurn::kAhead);
    if (file->WritesInPlace()) return WrittenBmp();
    if (file->ok()) {
      CaveItemRows rows;
      PrepareCaveItemRows(sources.game.CaveTable[at.Cave], sources.graphics,
                          sources.settings.ColorModificationMode, rows);
      BmpDrawer drawer;
      FilePictureSink sink(*file);
      picture.drawn = drawer.DrawBmp(sources.game.CaveCells[at.Cave][at.Level], rows, layout,
                                     sources.settings.BorderWidth, sink);
    }
    picture.file = std::move(file);
  } catch (...) {
    // Out of memory, say: made in its turn.
    return WrittenBmp();
  }
  return picture;
}

// The BMPs of the plan, each put in place in the run's order, the cave's number shown once its
// levels are. Most of a BMP run's time is the system's copying of the pictures' bytes into their
// files, which goes on side by side for files of their own; so with more than one thread the
// pictures are drawn and written into new files ahead on the run's worker threads, as far as
// their bytes fit in the run's budget, and put in place here. From the first picture that fails
// ahead of its turn on (a full disk, say, which the pictures written ahead may have filled), the
// work ahead is stopped and thrown away without a trace (a new file has no name before it is put
// in place, where the system has such files), and every picture is drawn and written here in its
// turn, as with one thread (a level the same as the one before it not drawn again); so a failure
// ends the run as it would have then.
void WriteBmps(const PictureSources& sources, const RunPlan& plan, const PictureLayout& layout,
               RunFiles& files, MessageSink& sink, size_t threads) {
  const std::vector<RunPlan::Picture>& order = plan.Pictures;
  const int32_t caves = PicturedCaves(sources.game.GameInfo);
  std::unique_ptr<OrderedWork<WrittenBmp>> writers;
  if (threads > 1 && layout.Fits && order.size() > 1) {
    // A picture made ahead holds its bytes on the disk and one of the run's outputs ahead: it
    // counts at least its share of the bytes ahead for each of those outputs, so that it is
    // begun ahead only while it can have one.
    const BudgetLimits& limits = files.Budget().Limits();
    const uint64_t per_picture = std::max<uint64_t>(
        static_cast<uint64_t>(layout.FileSize),
        limits.PictureBytes / 2 / static_cast<uint64_t>(std::max(1, limits.OutputsAhead - 1)));
    WorkPlan<WrittenBmp> work;
    work.Count = order.size();
    work.Threads = threads;
    work.Account = HeldBytes::kPictures;
    work.Cost = [per_picture](size_t) { return per_picture; };
    work.Held = [per_picture](const WrittenBmp& made) {
      return made.file != nullptr ? per_picture : 0;
    };
    work.TakerWorksAhead = false;  // it puts the pictures in place as they come
    work.Make = [&](size_t i) { return WriteBmpAhead(sources, plan, layout, files, i); };
    writers = std::make_unique<OrderedWork<WrittenBmp>>(std::move(work), files.Budget());
    if (writers->Workers() == 0) writers.reset();  // no thread of its own: one after the other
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
  if (!file.ok()) PictureFailed(name, FailureReason(file.failure()));
  FilePictureSink sink(file);
  // A full disk, say; or an encoding that failed, with its own reason.
  if (!draw(sink) && file.ok()) file.Fail("the picture could not be drawn");
  if (!file.ok() || !file.Commit()) PictureFailed(name, FailureReason(file.failure()));
}

size_t PngEncoderCount() { return UsableProcessorCount(); }

void WriteCavePictures(const PictureSources& sources, const RunPlan& plan, RunFiles& files,
                       MessageSink& sink, size_t encoder_threads) {
  sink.Progress("Creating pics of caves ");
  const SettingsRecord& settings = sources.settings;
  const PictureLayout layout = PictureLayoutOf(settings);
  if (settings.PictureFormat == PictureFormat::kPng) {
    WritePngs(sources, plan, layout, files, sink, encoder_threads);
  } else {
    WriteBmps(sources, plan, layout, files, sink, std::min(encoder_threads, kMostBmpThreads));
  }
  sink.Progress(".\n");
  sink.LogLine(settings.PictureFormat == PictureFormat::kPng ? "PNG pics created."
                                                             : "BMP pics created.");
}

}  // namespace cavalith
