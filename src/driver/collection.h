// Collections: many cave files converted in one run, side by side on the cores, each exactly as
// a run of its own would convert it, their messages in the order given, and an index page over
// their pages.
#ifndef CAVALITH_DRIVER_COLLECTION_H_
#define CAVALITH_DRIVER_COLLECTION_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "driver/run_report.h"
#include "driver/run_start.h"

namespace cavalith {

// What `cavalith --collection [--jobs N] [--out DIR] NAME...` asks for.
struct CollectionRequest {
  size_t Jobs = 0;        // the most games converted at once; 0: one per core
  std::string OutFolder;  // the output folder; empty: the outputs beside the cave files
  std::vector<std::string> Names;
};

// Reads the arguments after "--collection" into request: "--jobs N" and "--out DIR", each at most
// once and in either order, then the NAMEs. False when they are no collection: no NAME, a
// "--jobs" without a whole number of at least 1 after it, or an "--out" without a folder's name.
bool ReadCollectionRequest(const std::vector<std::string>& arguments, CollectionRequest& request);

// The usage text of the collection mode, shown for a mistake in its arguments.
extern const char* const kCollectionUsageText;

// Runs a collection: the arguments are those after "--collection". Reads the resource files once,
// as a run of one file does, converts every game on the workers and prints each game's messages
// (into the console and the log of report) in the order given, then writes the index (MakeHTML
// on), a line for every game not converted and "Converted N of M games.". A NAME that gives no
// cave file (FindCaveFiles) is said, and nothing is written. Returns the exit status: 0 when every
// game converted, 1 otherwise, 2 for a mistake in the arguments (with the usage text, and no log).
// A fault of the log or a resource file is raised, as in a run of one file.
// When given, ended is told the run's files (its inputs and the outputs it made) at its end.
int RunCollection(const std::vector<std::string>& arguments, Console& console,
                  const RunEnvironment& environment, RunReport& report,
                  const std::function<void(const RunFiles&)>& ended = nullptr);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_COLLECTION_H_
