// Collections.
#include "driver/collection.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "base/memory_reserve.h"
#include "base/output_files.h"
#include "base/platform.h"
#include "base/resource_files.h"
#include "driver/cave_search.h"
#include "html/html_structure.h"
#include "html/index_page.h"
#include "plan/run_plan.h"
#include "settings/preferences.h"

namespace cavalith {

const char* const kCollectionUsageText =
    "Usage: cavalith --collection [--jobs N] NAME...\n"
    "Converts many cave files in one run, each exactly as cavalith NAME would, side by\n"
    "side on every core, and writes index.html over their pages.\n"
    "\n"
    "  NAME     a cave file, or a folder: the .bd files of its whole tree, folders\n"
    "           whose names begin with . left out, in natural order (g2 before g10)\n"
    "  --jobs N converts at most N games at once (N a whole number, at least 1);\n"
    "           the default is one per core\n";

namespace {

// A whole number of at least 1, in decimal digits alone.
bool ReadJobCount(const std::string& text, size_t& jobs) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  jobs = std::stoul(text);
  return jobs >= 1;
}

// The folder of a name's outputs by its canonical path, and the stem of their names, as the
// system tells names apart: two games of one key would write the same files.
std::string OutputKey(const std::string& base_name) {
  const size_t start = FileNamePartStart(base_name);
  const std::string folder = start == 0 ? std::string(".") : base_name.substr(0, start);
  std::error_code error;
  const std::filesystem::path canonical =
      std::filesystem::weakly_canonical(PathFromName(folder), error);
  const std::string folder_key = error ? folder : NameFromPath(canonical);
  return FileNameKey(folder_key) + '\n' + FileNameKey(base_name.substr(start));
}

// One game of the collection from its conversion to its print.
struct GameSlot {
  std::string Name;
  std::optional<Fault> Refusal;  // refused before anything is written
  bool Done = false;
  bool Converted = false;
  ErrorCode Failure{};  // what ended it, when it did not convert
  std::string Console;  // its messages as a run of its own prints them, up to its last line
  std::string Log;      // its log lines, those after the run's settings block and graphics line
  IndexEntry Entry;
};

// Converts one game as a run of its own would, its messages gathered in the slot: every error of
// a run ends only this game, without the closing line and without a wait.
void ConvertSlot(const GameSources& sources, GameSlot& slot) {
  BufferConsole console;
  RunReport report(console);
  report.SetLogText(&slot.Log);
  report.SetDetails(sources.settings.MessageDetails);
  try {
    if (slot.Refusal) throw *slot.Refusal;
    slot.Entry = ConvertGame(sources, slot.Name, report);
    slot.Converted = true;
  } catch (const Fault& fault) {
    slot.Failure = fault.Code;
    report.ReportFault(fault);
  } catch (const std::bad_alloc&) {
    // What the game held is given back by now.
    slot.Failure = ErrorCode::kOutOfMemory;
    try {
      report.ReportFault(Fault{ErrorCode::kOutOfMemory, std::string(kOutOfMemoryWhat), {}, {}});
    } catch (const std::bad_alloc&) {
    }
    HoldMemoryReserve();
  }
  slot.Console = std::move(console.Text);
}

// The games converted on worker threads, each taking the next game not yet begun, and handed to
// the printer in the order given.
class GameWorkers {
 public:
  GameWorkers(std::vector<GameSlot>& slots, const GameSources& sources, size_t workers)
      : slots_(slots), sources_(sources) {
    // An interruption is handled by the printing thread; the cleanup of the files in progress
    // is the process's, whichever thread makes them.
    StartThreadsWithoutInterrupts([&] {
      try {
        threads_.reserve(workers);
        for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
      } catch (const std::exception&) {
        // Fewer threads than asked for (or none): those that run convert every game, and Take
        // converts the games itself when none runs.
      }
    });
  }
  ~GameWorkers() {
    for (std::thread& thread : threads_) thread.join();
  }
  GameWorkers(const GameWorkers&) = delete;
  GameWorkers& operator=(const GameWorkers&) = delete;

  // Waits until game index is done (converting it here when no worker runs) and hands over its
  // messages, which the slot then no longer holds.
  GameSlot& Take(size_t index) {
    if (threads_.empty()) {
      ConvertSlot(sources_, slots_[index]);
      return slots_[index];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slots_[index].Done; });
    return slots_[index];
  }

 private:
  void Work() {
    for (;;) {
      size_t index;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= slots_.size()) return;
        index = next_++;
      }
      ConvertSlot(sources_, slots_[index]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[index].Done = true;
      }
      done_.notify_all();
    }
  }

  std::vector<GameSlot>& slots_;
  const GameSources& sources_;
  std::mutex mutex_;
  std::condition_variable done_;
  size_t next_ = 0;
  std::vector<std::thread> threads_;
};

// Refuses, before anything is written, every game whose outputs would be those of an earlier
// game of the collection (the same folder and stem), or whose page would be the index.
void RefuseSharedOutputs(std::vector<GameSlot>& slots, const SettingsRecord& settings) {
  std::map<std::string, std::string> owners;  // output key -> the game that writes those files
  const std::string index_key = OutputKey(BaseNameOf(kIndexFileName));
  for (GameSlot& slot : slots) {
    if (slot.Refusal) continue;  // writes nothing
    const std::string key = OutputKey(BaseNameOf(slot.Name));
    std::string reason;
    if (settings.MakeHTML && key == index_key) {
      reason = std::string("its page would be the index, ") + kIndexFileName;
    } else if (const auto owner = owners.find(key); owner != owners.end()) {
      reason = "its outputs are those of " + owner->second;
    } else {
      owners.emplace(key, slot.Name);
      continue;
    }
    // The detail line names both games, whatever MessageDetails says.
    slot.Refusal = Fault{ErrorCode::kSharedOutputs, {}, FileFaultPlace(slot.Name, reason), true};
  }
}

}  // namespace

bool ReadCollectionRequest(const std::vector<std::string>& arguments, CollectionRequest& request) {
  request = CollectionRequest();
  size_t first = 0;
  if (!arguments.empty() && IsOption(arguments[0], "--jobs")) {
    if (arguments.size() < 2 || !ReadJobCount(arguments[1], request.Jobs)) return false;
    first = 2;
  }
  request.Names.assign(arguments.begin() + static_cast<std::ptrdiff_t>(first), arguments.end());
  return !request.Names.empty();
}

int RunCollection(const std::vector<std::string>& arguments, Console& console,
                  const RunEnvironment& environment, RunReport& report,
                  const std::function<void(const RunFiles&)>& ended) {
  CollectionRequest request;
  if (!ReadCollectionRequest(arguments, request)) {
    console.Write(kCollectionUsageText);
    return 2;
  }
  CaveFileSearch search = FindCaveFiles(request.Names);
  if (!search.Empty.empty()) {
    for (const std::string& name : search.Empty) {
      console.WriteLine("No cave file (.bd) in " + name + ".");
    }
    return 1;
  }
  std::vector<GameSlot> slots;
  for (FoundCaveFile& found : search.Files) {
    slots.emplace_back();
    slots.back().Name = std::move(found.Name);
    if (!found.Refusal.empty()) {
      // Never opened: the detail line says why, whatever MessageDetails says.
      slots.back().Refusal = Fault{ErrorCode::kInputFileNotFound,
                                   {},
                                   FileFaultPlace(slots.back().Name, found.Refusal),
                                   true};
    }
  }
  // The run's input files, as a run of one file has them, the index's template and every cave
  // file of the collection: no game writes over another's cave file, whichever is converted
  // first. The resource files once, in the order of a run of one file.
  std::vector<std::string> inputs = {kIndexStructureFileName};
  for (const GameSlot& slot : slots) inputs.push_back(slot.Name);
  RunStart start(inputs, true, environment, console, report);
  RunFiles& files = start.files;
  const SettingsRecord& settings = start.run.settings;
  // The templates before the games, as every game's page is written from the one read.
  HtmlStructureRecord page;
  HtmlStructureRecord index;
  if (settings.MakeHTML) {
    page = ReadHtmlStructure(start.resources, report);
    index = ReadHtmlStructure(start.resources, report, kIndexStructureFileName);
  }
  RefuseSharedOutputs(slots, settings);

  const size_t cores = std::max<size_t>(1, environment.EncoderThreads);
  const size_t workers = std::max<size_t>(1, std::min({request.Jobs == 0 ? cores : request.Jobs,
                                                       cores, std::max<size_t>(1, slots.size())}));
  const GameSources sources{settings,
                            start.run.graphics,
                            files,
                            start.resources,
                            &page,
                            std::max<size_t>(1, cores / workers),
                            settings.MakeHTML ? kIndexFileName : ""};
  std::vector<IndexEntry> converted;
  {
    GameWorkers games(slots, sources, workers);
    for (size_t i = 0; i < slots.size(); ++i) {
      GameSlot& slot = games.Take(i);
      const std::string heading = "Game " + std::to_string(i + 1) + " of " +
                                  std::to_string(slots.size()) + ": " + slot.Name;
      report.ConsoleLine(heading);
      report.LogLine(heading);
      console.Write(slot.Console);
      report.LogText(slot.Log);
      // Printed: only what the index needs stays.
      std::string().swap(slot.Console);
      std::string().swap(slot.Log);
      if (slot.Converted) converted.push_back(std::move(slot.Entry));
    }
  }
  int status = converted.size() == slots.size() ? 0 : 1;
  if (settings.MakeHTML) {
    try {
      WriteIndexPage(converted, settings, index, kIndexFileName, files, report);
    } catch (const Fault& fault) {
      report.ReportFault(fault);
      status = 1;
    }
  }
  for (const GameSlot& slot : slots) {
    if (slot.Converted) continue;
    const std::string line =
        "Not converted: " + slot.Name + " (Error: " + std::string(ErrorText(slot.Failure)) + ")";
    report.ConsoleLine(line);
    report.LogLine(line);
  }
  const std::string summary = "Converted " + std::to_string(converted.size()) + " of " +
                              std::to_string(slots.size()) + " games.";
  report.ConsoleLine(summary);
  report.LogLine(summary);
  if (ended) ended(files);
  return status;
}

}  // namespace cavalith
