// The BMP writer threads: the BMPs of a run drawn and written ahead of their turn, side by side.
#ifndef CAVALITH_PICTURE_BMP_WRITERS_H_
#define CAVALITH_PICTURE_BMP_WRITERS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/output_files.h"
#include "picture/cave_pixels.h"
#include "plan/run_plan.h"

namespace cavalith {

// One BMP of the run as the writers hand it over: its file made and written, not yet named; or
// nothing, when it is to be made in its turn (no turn ahead was free, its name leads to a
// device or a pipe, or there was no memory for it).
struct WrittenBmp {
  TurnAhead turn;                    // the run's leave to make it ahead (returned after file)
  std::unique_ptr<OutputFile> file;  // null: to be made in its turn
  bool drawn = false;                // DrawBmp wrote the whole picture into file
  bool done = false;
};

// Most of a BMP run's time is the system's copying of the pictures' bytes into their files,
// which goes on side by side for files of their own. So the pictures are drawn and written into
// new files by worker threads, each taking the next cave (its levels in turn, so that a level
// the same as the one before it is not drawn again), a few pictures ahead of the caller. The
// caller takes them in the run's order and puts each in place, so the names change in that
// order. A picture that fails ahead of its turn (a full disk, say, which the pictures written
// ahead may have filled) is not reported: the caller stops the writers, whose pictures not
// taken are thrown away without a trace (a new file has no name before it is put in place,
// where the system has such files), and makes it and every later picture in its turn, one after
// the other, as if there had been no writers; so a failure ends the run as it would have then.
class BmpWriters {
 public:
  // Writes the pictures of plan from sources, whose layout fits, on threads worker threads (at
  // least one), as outputs of files.
  BmpWriters(const PictureSources& sources, const RunPlan& plan, const PictureLayout& layout,
             RunFiles& files, size_t threads);
  // Stops the workers after the picture each is writing, also when an error ends the run; the
  // pictures not taken are thrown away.
  ~BmpWriters();
  BmpWriters(const BmpWriters&) = delete;
  BmpWriters& operator=(const BmpWriters&) = delete;

  // Waits for picture i of the plan (taken in order) and hands it over.
  WrittenBmp Take(size_t i);

  // The most worker threads: from four to eight a run gains little more (bench/picture_bench,
  // its writer threads), and each thread holds pictures ahead on the disk.
  static constexpr size_t kMostThreads = 8;

 private:
  void Work();
  void WriteCave(size_t first, size_t end);
  void Write(size_t i, class BmpDrawer& drawer, const CaveItemRows& rows);

  const PictureSources sources_;
  const RunPlan& plan_;
  const PictureLayout layout_;
  RunFiles& files_;
  std::vector<WrittenBmp> pictures_;
  std::vector<size_t> cave_starts_;  // the first picture of each cave with pictures, then the end
  std::mutex mutex_;
  std::condition_variable ready_;  // a picture is done
  std::condition_variable room_;   // a picture was taken, or the workers are to stop
  size_t next_cave_ = 0;           // the next entry of cave_starts_ to write
  size_t taken_ = 0;               // the pictures before it have been taken
  size_t ahead_ = 1;               // pictures made ahead of the taking, at most
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_BMP_WRITERS_H_
