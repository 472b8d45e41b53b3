// The start of a run, the same for a conversion and a collection: what it takes from its
// process, the banner, the log and its header, and how an option is told from a file's name.
#ifndef CAVALITH_DRIVER_RUN_START_H_
#define CAVALITH_DRIVER_RUN_START_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/console.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith {

class ResourceFiles;
class RunFiles;
class RunReport;

// What a run takes from the process it runs in.
struct RunEnvironment {
  // The installed data folder (see InstalledDataFolder), with its closing separator; empty: none.
  std::string InstalledFolder;
  // The most threads that encode PNG pictures at once.
  size_t EncoderThreads = 1;
  // Whether the console is the program's own, one that vanishes with it (see WantsClosingWait).
  uint32_t ConsoleProcesses = 0;
  bool InputIsConsole = false;
};

// True when argument is option and no file of that name exists: a file of an option's name is
// the cave file, as always.
bool IsOption(const std::string& argument, std::string_view option);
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

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_RUN_START_H_
