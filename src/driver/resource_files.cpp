// Resource files, from the working directory or the installed data folder.
#include "driver/resource_files.h"

#include <cerrno>
#include <cstring>

#include "driver/messages.h"
#include "driver/platform.h"
#include "driver/text_files.h"

namespace cavalith {

namespace {

constexpr int kInfoUsing = 14;

std::string test_data_folder;
std::vector<std::string> installed_read;

// The folder part of path, its closing separator kept: "/usr/bin/cavalith" gives "/usr/bin/".
std::string FolderOf(const std::string& path) { return path.substr(0, FileNamePartStart(path)); }

}  // namespace

std::string InstalledDataFolder() {
  if (!test_data_folder.empty()) return test_data_folder;
  const std::string executable = RunningExecutablePath();
  if (executable.empty()) return {};
  std::string folder = FolderOf(executable);
#ifdef _WIN32
  return folder;  // everything lies beside cavalith.exe
#else
  // The folder above bin/: the installation's prefix, where share/cavalith/ lies.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t prefix_end = FileNamePartStart(folder);
  // An executable in "/" itself: the prefix is "/" too.
  std::string data = prefix_end > 0 ? folder.substr(0, prefix_end) : std::string(1, '/');
  data += "share/cavalith/";
  return data;
#endif
}

void SetInstalledDataFolderForTest(const std::string& folder) { test_data_folder = folder; }

bool OpenResourceFile(LineReader& reader, const std::string& name, ResourceNotice notice) {
  if (reader.Open(name)) return true;
  // Only a name that the working directory does not have at all is looked for elsewhere: a file
  // that is there but cannot be read is the fault it always was. The reader has noted why the
  // name could not be opened.
  const std::string missing = std::strerror(ENOENT);
  if (MessagePlace.FaultReason != missing || name.empty() || FileNamePartStart(name) != 0) {
    return false;
  }
  const std::string folder = InstalledDataFolder();
  if (folder.empty()) return false;
  const std::string installed = folder + name;
  if (reader.Open(installed)) {
    installed_read.push_back(installed);
    if (notice == ResourceNotice::kInformation) ReportInfo(kInfoUsing, installed);
    return true;
  }
  // Both places, each with the reason it could not be read from.
  NoteFileFault(name, missing + "; " + installed + ": " + MessagePlace.FaultReason);
  return false;
}

const std::vector<std::string>& InstalledResourcesRead() { return installed_read; }

void ResetResourceFiles() { installed_read.clear(); }

}  // namespace cavalith
