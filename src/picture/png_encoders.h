// The PNG encoder threads: the PNGs of a run encoded into memory ahead of the writing.
#ifndef CAVALITH_PICTURE_PNG_ENCODERS_H_
#define CAVALITH_PICTURE_PNG_ENCODERS_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "cavefile/cave_table.h"
#include "picture/cave_png.h"

namespace cavalith {

// One picture of the run as the encoders hand it over.
struct EncodedPicture {
  int32_t cave = 0;
  int32_t level = 0;
  bool done = false;            // encoded (or failed)
  bool ok = false;              // encoded in full
  bool out_of_memory = false;   // the encoding ran out of memory
  const char* fault = nullptr;  // why the encoding failed, when it did
  // The same cave as the picture before it in the run, with the same cells (the levels of a
  // map cave): the same bytes, so it is not encoded again.
  bool same_as_previous = false;
  std::string bytes;
};

// The number of worker threads that a PNG run asks for: one per processor the process may use.
// The bytes of every picture are the same whatever the number.
size_t PngEncoderCount();

// The most PNG encoders that may work at once on pictures of layout, so that the run's memory
// stays within 64 MB and twice the raw size of a picture: each holds its encoder's pieces of
// rows and the picture it has made, and the larger the picture, the fewer may work side by side.
size_t PngEncoderMemoryLimit(const PictureLayout& layout);

// The PNG of a picture: its cave's item rows prepared, then DrawPng.
bool DrawPngOf(const PictureSources& sources, const EncodedPicture& picture, PictureSink& sink);

// Compression takes most of a PNG's time, so the PNGs of a run are encoded into memory on
// worker threads, a few pictures ahead of the writing. The writing stays on the caller's thread in
// the run's order, so one picture file is open at a time and the progress comes in order.
class PngEncoders {
 public:
  // Encodes pictures from sources on at most threads worker threads (at least one).
  PngEncoders(std::vector<EncodedPicture> pictures, const PictureSources& sources, size_t threads)
      : pictures_(std::move(pictures)), sources_(sources) {
    const Game& game = sources_.game;
    for (size_t i = 1; i < pictures_.size(); ++i) {
      const EncodedPicture& before = pictures_[i - 1];
      EncodedPicture& picture = pictures_[i];
      picture.same_as_previous =
          picture.cave == before.cave &&
          std::memcmp(game.CaveCells[picture.cave][picture.level],
                      game.CaveCells[before.cave][before.level], sizeof(LevelGrid)) == 0;
    }
    const size_t count = std::min(std::max<size_t>(1, threads), pictures_.size());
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
  static constexpr const char* kEncoderFailed = "the PNG encoder failed";

  void Work() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock,
                   [&] { return stop_ || next_ >= pictures_.size() || next_ < taken_ + ahead_; });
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
        MemoryPictureSink sink;
        picture.ok = DrawPngOf(sources_, picture, sink);
        picture.bytes = std::move(sink.Bytes);
        if (!picture.ok) picture.fault = kEncoderFailed;
      } catch (const std::bad_alloc&) {
        picture.out_of_memory = true;  // an exception must not leave a worker thread
        picture.bytes = std::string();
      } catch (...) {
        picture.ok = false;
        picture.fault = kEncoderFailed;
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
  const PictureSources sources_;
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

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_PNG_ENCODERS_H_
