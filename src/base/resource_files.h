// Resource files: "preferences.txt", "html_structure.txt" and an item graphics file named
// without a folder part are read from the working directory, as always; one that the working
// directory does not have is read from the program's installed data folder instead.
#ifndef CAVALITH_BASE_RESOURCE_FILES_H_
#define CAVALITH_BASE_RESOURCE_FILES_H_

#include <string>
#include <vector>

#include "base/platform.h"

namespace cavalith {

class LineReader;
class RunFiles;

// The installed data folder, with a closing separator: on POSIX "share/cavalith/" in the folder
// above the one that holds the running executable (/usr/bin/cavalith: /usr/share/cavalith/), on
// Windows the executable's own folder. Found from the executable itself, never from PATH. Empty
// when the system does not tell where the executable is.
std::string InstalledDataFolder();

// What opening a resource file found.
struct OpenedResource {
  bool Opened = false;
  // The full path of the file when it was taken from the installed data folder; empty for the
  // working directory's.
  std::string InstalledPath;
  // When not opened: the file and the reason, as the detail line names them (both places when
  // neither has it), and whether the file was refused for its UTF-16 mark.
  std::string FaultFile;
  Failure Reason;
  bool Utf16 = false;
};

// Where the resource files of a run are found: the working directory first, then the
// installed data folder given (with its closing separator; empty: none).
class ResourceFiles {
 public:
  explicit ResourceFiles(std::string installed_folder, RunFiles* files = nullptr)
      : installed_folder_(std::move(installed_folder)), files_(files) {}

  // Opens the resource file name into reader: from the working directory; when the working
  // directory has no file of that name and the name has no folder part, from the installed
  // data folder, whose file then becomes an input file of the run.
  OpenedResource Open(LineReader& reader, const std::string& name);

  // The full paths of the files read from the installed data folder so far.
  const std::vector<std::string>& InstalledRead() const { return installed_read_; }

 private:
  std::string installed_folder_;
  RunFiles* files_;
  std::vector<std::string> installed_read_;
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_RESOURCE_FILES_H_
