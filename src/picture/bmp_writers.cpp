// The BMP writer threads.
#include "picture/bmp_writers.h"

#include <algorithm>
#include <utility>

#include "base/platform.h"
#include "picture/bmp_file.h"
#include "picture/file_sink.h"

namespace cavalith {

namespace {

// The bytes of the pictures made ahead, at most: the files they replace are still there
// meanwhile, so this much room on the disk is needed beyond what one after the other needs.
constexpr uint64_t kBytesAhead = uint64_t{64} << 20;

}  // namespace

BmpWriters::BmpWriters(const PictureSources& sources, const RunPlan& plan,
                       const PictureLayout& layout, RunFiles& files, size_t threads)
    : sources_(sources), plan_(plan), layout_(layout), files_(files) {
  pictures_.resize(plan_.Pictures.size());
  for (size_t i = 0; i < plan_.Pictures.size(); ++i) {
    if (i == 0 || plan_.Pictures[i].Cave != plan_.Pictures[i - 1].Cave) cave_starts_.push_back(i);
  }
  cave_starts_.push_back(plan_.Pictures.size());
  const size_t count = std::min(std::max<size_t>(1, threads), cave_starts_.size() - 1);
  const uint64_t by_room = kBytesAhead / std::max<uint64_t>(1, layout_.FileSize);
  ahead_ = static_cast<size_t>(std::clamp<uint64_t>(by_room, 1, 2 * count));
  threads_.reserve(count);  // no room: out of memory before any thread runs
  // An interruption is handled by the caller's thread only.
  StartThreadsWithoutInterrupts([&] {
    try {
      for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
      // The system gave fewer threads (or none): those that run write every picture, and the
      // pictures no thread reaches are made in their turn by the caller.
    }
  });
}

BmpWriters::~BmpWriters() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

WrittenBmp BmpWriters::Take(size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    pictures_[i].done = true;  // none to write it: made in its turn
  }
  ready_.wait(lock, [&] { return pictures_[i].done; });
  taken_ = i + 1;
  room_.notify_all();
  return std::move(pictures_[i]);
}

void BmpWriters::Work() {
  for (;;) {
    size_t cave = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_ || next_cave_ + 1 >= cave_starts_.size()) return;
      cave = next_cave_++;
    }
    WriteCave(cave_starts_[cave], cave_starts_[cave + 1]);
  }
}

void BmpWriters::WriteCave(size_t first, size_t end) {
  BmpDrawer drawer;
  CaveItemRows rows;
  bool prepared = false;
  for (size_t i = first; i < end; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return stop_ || i < taken_ + ahead_; });
      if (stop_) return;
    }
    if (!prepared) {
      const CaveRecord& record = sources_.game.CaveTable[plan_.Pictures[i].Cave];
      PrepareCaveItemRows(record, sources_.graphics, sources_.settings.ColorModificationMode, rows);
      prepared = true;
    }
    Write(i, drawer, rows);  // only this worker touches picture i until it is done
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pictures_[i].done = true;
    }
    ready_.notify_all();
  }
}

void BmpWriters::Write(size_t i, BmpDrawer& drawer, const CaveItemRows& rows) {
  WrittenBmp& picture = pictures_[i];
  try {
    picture.turn = TurnAhead::Take(files_);
    if (!picture.turn.held()) return;  // the run's turns ahead are all taken
    const RunPlan::Picture& at = plan_.Pictures[i];
    auto file = std::make_unique<OutputFile>(files_, at.FileName, OutputBuffering::kUnbuffered,
                                             OutputTurn::kAhead);
    if (file->WritesInPlace()) {
      picture.turn = TurnAhead();
      return;
    }
    if (file->ok()) {
      FilePictureSink sink(*file);
      picture.drawn = drawer.DrawBmp(sources_.game.CaveCells[at.Cave][at.Level], rows, layout_,
                                     sources_.settings.BorderWidth, sink);
    }
    picture.file = std::move(file);
  } catch (...) {
    // Out of memory, say: an exception must not leave a worker thread. Made in its turn.
    picture.file.reset();
    picture.turn = TurnAhead();
    picture.drawn = false;
  }
}

}  // namespace cavalith
