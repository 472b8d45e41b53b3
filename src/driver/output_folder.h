// The output folder of `--out DIR`: where the outputs of a cave file go under it, and the folders
// made for them.
#ifndef CAVALITH_DRIVER_OUTPUT_FOLDER_H_
#define CAVALITH_DRIVER_OUTPUT_FOLDER_H_

#include <mutex>
#include <set>
#include <string>

#include "base/platform.h"

namespace cavalith {

// name below the folder out_folder: out_folder, a separator (unless it ends in one) and name.
std::string InFolder(const std::string& out_folder, const std::string& name);

// The name under out_folder that stands for the cave file cave_file, whose outputs are named
// from it as from the cave file itself: the cave file's path from the working folder, taken as
// written (links not followed, "." and "name/.." steps dropped), below out_folder
// ("games/a/x.bd" gives "OUT/games/a/x.bd"). A cave file outside the working folder keeps its
// way there, each step up as a folder "_up" ("../coll/x.bd" gives "OUT/_up/coll/x.bd"); one
// that has no way from it (on another drive) its whole path below "_root", the drive as a
// folder ("D:\x.bd" gives "OUT/_root/D/x.bd"). So the name never leads out of out_folder.
std::string OutputName(const std::string& cave_file, const std::string& out_folder);

// The folders that the outputs of one run are written in below the output folder, each made
// (or found there) once in the run: the games of a collection share the folders above their
// own, which the system is not asked for again. Safe to share between threads. What is written
// in them is still placed by each output's own look at every folder of its way (OutputFile),
// so that a folder replaced by a link while the run goes on is looked at before anything is
// written through it.
class OutputFolders {
 public:
  // Makes the folder part of name and every folder above it that is missing, leaving out those
  // made or found before in this run. Why the first that cannot be made failed, and its name in
  // folder; empty (false) when every folder is there.
  Failure MakeFoldersOf(const std::string& name, std::string& folder);

 private:
  std::mutex mutex_;
  std::set<std::string> known_;  // made or found by this run
};

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_OUTPUT_FOLDER_H_
