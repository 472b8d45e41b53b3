// Collections.
#include "driver/collection.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "base/memory_reserve.h"
#include "base/ordered_work.h"
#include "base/output_files.h"
#include "base/platform.h"
#include "base/resource_files.h"
#include "driver/cave_search.h"
#include "driver/output_folder.h"
#include "html/html_structure.h"
#include "html/index_page.h"
#include "plan/run_plan.h"
#include "settings/preferences.h"

namespace cavalith {

const char* const kCollectionUsageText =
    "Usage: cavalith --collection [--jobs N] [--out DIR] NAME...\n"
    "Converts many cave files in one run, each exactly as cavalith NAME would, side by\n"
    "side on every core, and writes index.html over their pages.\n"
    "\n"
    "  NAME     a cave file, or a folder: the .bd files of its whole tree, folders\n"
    "           whose names begin with . left out, in natural order (g2 before g10)\n"
    "  --jobs N converts at most N games at once (N a whole number, at least 1);\n"
    "           the default is one per core\n"
    "  --out DIR writes every picture, page and the index under the folder DIR,\n"
    "           in the folders of the cave files below the current folder; the log\n"
    "           stays in the current folder\n";

namespace {

// A whole number of at least 1, in decimal digits alone.
bool ReadJobCount(const std::string& text, size_t& jobs) {
  const std::optional<unsigned long> value = OptionNumber(text, 999999999);
  if (!value) return false;
  jobs = *value;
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

// One game of the collection, before its conversion.
struct GameSlot {
  std::string Name;
  std::optional<Fault> Refusal;  // refused before anything is written
  // Once printed: whether it converted, and what ended it when it did not.
  bool Converted = false;
  ErrorCode Failure{};
};

// What a game's conversion leaves for its print.
struct GameOutcome {
  bool Converted = false;
  ErrorCode Failure{};  // what ended it, when it did not convert
  std::string Console;  // its messages as a run of its own prints them, up to its last line
  std::string Log;      // its log lines, those after the run's settings block and graphics line
  IndexEntry Entry;
};

// Converts one game as a run of its own would, its messages gathered in the outcome: every error
// of a run ends only this game, without the closing line and without a wait. Out of memory, also
// while its fault is reported, ends the game with error 40; nothing is thrown.
GameOutcome ConvertSlot(const GameSources& sources, const GameSlot& slot) {
  GameOutcome outcome;
  BufferConsole console;
  RunReport report(console);
  report.SetLogText(&outcome.Log);
  report.SetDetails(sources.settings.MessageDetails);
  // The messages before the report of a fault, to which a report cut short goes back.
  size_t console_before = std::string::npos;
  size_t log_before = std::string::npos;
  try {
    try {
      if (slot.Refusal) throw *slot.Refusal;
      outcome.Entry = ConvertGame(sources, slot.Name, report);
      outcome.Converted = true;
    } catch (const Fault& fault) {
      outcome.Failure = fault.Code;
      console_before = console.Text.size();
      log_before = outcome.Log.size();
      report.ReportFault(fault);
    }
  } catch (const std::bad_alloc&) {
    // What the game held is given back by now.
    outcome.Converted = false;
    outcome.Failure = ErrorCode::kOutOfMemory;
    if (console_before != std::string::npos) console.Text.resize(console_before);
    if (log_before != std::string::npos) outcome.Log.resize(log_before);
    try {
      report.ReportFault(Fault{ErrorCode::kOutOfMemory, std::string(kOutOfMemoryWhat), {}, {}});
    } catch (const std::bad_alloc&) {
    }
    HoldMemoryReserve();
  }
  outcome.Console = std::move(console.Text);
  return outcome;
}

// Refuses, before anything is written, every game whose outputs would be those of an earlier
// game of the collection (the same folder and stem), or whose page would be the index.
void RefuseSharedOutputs(std::vector<GameSlot>& slots, const SettingsRecord& settings,
                         const std::string& index_file, const std::string& out_folder) {
  std::map<std::string, std::string> owners;  // output key -> the game that writes those files
  const std::string index_key = OutputKey(BaseNameOf(index_file));
  for (GameSlot& slot : slots) {
    if (slot.Refusal) continue;  // writes nothing
    const std::string key =
        OutputKey(BaseNameOf(out_folder.empty() ? slot.Name : OutputName(slot.Name, out_folder)));
    std::string reason;
    if (settings.MakeHTML && key == index_key) {
      reason = "its page would be the index, " + index_file;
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
  bool jobs = false;
  bool out = false;
  // Each option once, before the NAMEs: what follows is a NAME, whatever it reads.
  for (;;) {
    if (!jobs && first < arguments.size() && IsOption(arguments[first], "--jobs")) {
      if (first + 1 >= arguments.size() || !ReadJobCount(arguments[first + 1], request.Jobs)) {
        return false;
      }
      jobs = true;
    } else if (!out && first < arguments.size() && IsOption(arguments[first], "--out")) {
      if (first + 1 >= arguments.size() || arguments[first + 1].empty()) return false;
      request.OutFolder = arguments[first + 1];
      out = true;
    } else {
      break;
    }
    first += 2;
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
  const std::string& out_folder = request.OutFolder;
  const std::string index_file =
      out_folder.empty() ? std::string(kIndexFileName) : InFolder(out_folder, kIndexFileName);
  RefuseSharedOutputs(slots, settings, index_file, out_folder);

  // At most N games at once: the printing thread converts one while it waits, beside N - 1
  // workers; the budget of the run gives as many as it has free.
  const size_t cores = std::max<size_t>(1, environment.Processors);
  const size_t jobs = request.Jobs == 0 ? cores : request.Jobs;
  OutputFolders folders;  // made once in the run, however many games share them
  const GameSources sources{settings,
                            start.run.graphics,
                            files,
                            start.resources,
                            &page,
                            cores,
                            settings.MakeHTML ? index_file : std::string(),
                            out_folder,
                            &folders};
  WorkPlan<GameOutcome> work;
  work.Count = slots.size();
  work.Threads = jobs - 1;
  // The messages of later games are held until their game is printed: past the budget's
  // bound, no worker begins another game before the printing catches up.
  work.Account = HeldBytes::kMessages;
  work.Held = [](const GameOutcome& game) { return game.Console.size() + game.Log.size(); };
  work.Make = [&](size_t i) { return ConvertSlot(sources, slots[i]); };
  std::vector<IndexEntry> converted;
  {
    OrderedWork<GameOutcome> games(std::move(work), files.Budget());
    for (size_t i = 0; i < slots.size(); ++i) {
      GameOutcome game = games.Take(i);
      GameSlot& slot = slots[i];
      const std::string heading = "Game " + std::to_string(i + 1) + " of " +
                                  std::to_string(slots.size()) + ": " + slot.Name;
      report.ConsoleLine(heading);
      report.LogLine(heading);
      console.Write(game.Console);
      report.LogText(game.Log);
      slot.Converted = game.Converted;
      slot.Failure = game.Failure;
      // Printed: only what the index needs stays.
      std::string().swap(game.Console);
      std::string().swap(game.Log);
      if (game.Converted) converted.push_back(std::move(game.Entry));
    }
  }
  int status = converted.size() == slots.size() ? 0 : 1;
  if (settings.MakeHTML) {
    try {
      if (!out_folder.empty()) {
        // The names from the index's folder, under which the games' outputs lie.
        const size_t below = InFolder(out_folder, "").size();
        for (IndexEntry& entry : converted) {
          entry.PageFile.erase(0, below);
          if (!entry.Picture.empty()) entry.Picture.erase(0, below);
        }
        std::string folder;
        if (const Failure failure = folders.MakeFoldersOf(index_file, folder))
          Raise(ErrorCode::kPageFailed, FileFaultPlace(folder, FailureReason(failure)));
      }
      WriteIndexPage(converted, settings, index, index_file, files, report);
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
  report.CommitLog();
  if (ended) ended(files);
  return status;
}

}  // namespace cavalith
