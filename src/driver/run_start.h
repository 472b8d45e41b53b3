// The start of a run and the conversion of one game, the same for a conversion and every game of
// a collection: what a run takes from its process, the banner, the log and its header, how an
// option is told from a file's name, and a game's stages from its cave file to its page.
#ifndef CAVALITH_DRIVER_RUN_START_H_
#define CAVALITH_DRIVER_RUN_START_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/output_files.h"
#include "base/resource_files.h"
#include "html/html_structure.h"
#include "html/index_page.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith {

class RunReport;

// What a run takes from the process it runs in.
struct RunEnvironment {
  // The installed data folder (see InstalledDataFolder), with its closing separator; empty: none.
  std::string InstalledFolder;
  // The processors the run may use: its budget's worker threads, and the most threads that
  // write one game's pictures.
  size_t Processors = 1;
  // Whether the console is the program's own, one that vanishes with it (see WantsClosingWait).
  uint32_t ConsoleProcesses = 0;
  bool InputIsConsole = false;
};

// True when argument is option and no file of that name exists: a file of an option's name is
// the cave file, as always.
bool IsOption(const std::string& argument, std::string_view option);
// The whole number an option's value gives: decimal digits alone, at most most; none for any
// other text.
std::optional<unsigned long> OptionNumber(const std::string& text, unsigned long most);
// Writes the banner: the short one in the batch form, the boxed one in the interactive form.
void ShowBanner(bool short_form, Console& console);
// Puts a new log file in place of the log's name and gives it to report, with its header. Error
// 38 when it cannot, or when the log's name is one of the run's input files known so far;
// whether that error has its detail line is read from the preferences ahead, as they are not
// read yet.
void OpenLog(RunReport& report, RunFiles& files, ResourceFiles& resources);

// What every conversion is drawn with: the preferences and the item graphics they name.
struct RunSettings {
  SettingsRecord settings;
  ItemGraphicsTable graphics;
};
// Reads the preferences, gives report their MessageDetails at once, makes the item graphics file
// they name one of the run's input files and reads it: the messages of both in a run's order.
RunSettings ReadRunSettings(ResourceFiles& resources, RunFiles& files, RunReport& report);

// The start of every run, in its order: the run's input files known (the resource files of fixed
// name, the item graphics file's default name and inputs, so that the log is made over none of
// them), the log opened with its header, the banner (short_banner: the batch form's), and the
// preferences and item graphics read.
class RunStart {
 public:
  RunStart(const std::vector<std::string>& inputs, bool short_banner,
           const RunEnvironment& environment, Console& console, RunReport& report);
  RunStart(const RunStart&) = delete;
  RunStart& operator=(const RunStart&) = delete;

  RunFiles files;  // with the run's budget, for its processors
  ResourceFiles resources;
  RunSettings run;
};

class OutputFolders;

// What every game of a run is converted with.
struct GameSources {
  const SettingsRecord& settings;
  const ItemGraphicsTable& graphics;
  RunFiles& files;
  ResourceFiles& resources;
  // The page's template when it was read ahead (a collection, whose games share one); null: read
  // from the resource files after the pictures, as a run of one file reads it.
  const HtmlStructureRecord* page;
  size_t picture_threads;  // the most threads that write one game's pictures
  // The index of the collection the game belongs to, which its page links back to; empty: none
  // (a run of one file).
  std::string index_file;
  // The output folder (--out) under which the outputs are named (OutputName); empty: beside the
  // cave file.
  std::string out_folder;
  // The folders made under out_folder so far, shared by the games of a collection; null: a run
  // of one game, which makes its own.
  OutputFolders* folders;
};

// Converts the game of cave_file: reads it, plans its outputs, writes its pictures and, with
// MakeHTML on, its page, every message to report. Gives back what the index says of it. A fault
// of any stage is raised.
IndexEntry ConvertGame(const GameSources& sources, const std::string& cave_file, RunReport& report);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_RUN_START_H_
