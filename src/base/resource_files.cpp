// Resource files, from the working directory or the installed data folder.
#include "base/resource_files.h"

#include <cerrno>
#include <cstring>

#include "base/messages.h"
#include "base/output_files.h"
#include "base/platform.h"
#include "base/text_files.h"

namespace cavalith {

namespace {

constexpr int kInfoUsing = 14;

std::string test_data_folder;
std::vector<std::string> installed_read;

}  // namespace

std::string InstalledDataFolder() {
  if (!test_data_folder.empty()) return test_data_folder;
  const std::string executable = RunningExecutablePath();
  if (executable.empty()) return {};
  return DataFolderBeside(executable);
}

void SetInstalledDataFolderForTest(const std::string& folder) { test_data_folder = folder; }

bool OpenResourceFile(LineReader& reader, const std::string& name, ResourceNotice notice) {
  // The quiet reading ahead refuses a file in UTF-16 rather than ending the run with its error.
  const auto open = [&](const std::string& file) {
    return notice == ResourceNotice::kQuiet ? reader.OpenUnlessUtf16(file) : reader.Open(file);
  };
  // A name that was not there but is found in the installed folder is no fault: what the place
  // noted before stays as it was.
  const std::string earlier_file = MessagePlace.FaultFile;
  const std::string earlier_reason = MessagePlace.FaultReason;
  const auto keep_earlier = [&] {
    MessagePlace.FaultFile = earlier_file;
    MessagePlace.FaultReason = earlier_reason;
  };
  MessagePlace.FaultReason.clear();
  if (open(name)) {
    keep_earlier();
    return true;
  }
  // Only a name that the working directory does not have at all is looked for elsewhere: a file
  // that is there but cannot be read is the fault it always was. The reader has noted why the
  // name could not be opened.
  const SystemError first_failure = reader.OpenFailure();
  if (!IsNoSuchFile(first_failure) || name.empty() || FileNamePartStart(name) != 0) {
    return false;
  }
  const std::string missing = FailureReason(first_failure);
  const std::string folder = InstalledDataFolder();
  if (folder.empty()) return false;
  const std::string installed = folder + name;
  MessagePlace.FaultReason.clear();
  if (open(installed)) {
    keep_earlier();
    installed_read.push_back(installed);
    RegisterInputFile(installed);
    if (notice == ResourceNotice::kInformation) ReportInfo(kInfoUsing, installed);
    return true;
  }
  // Both places, each with the reason it could not be read from.
  const std::string reason =
      MessagePlace.FaultReason.empty() ? std::string("not readable") : MessagePlace.FaultReason;
  NoteFileFault(name, missing + "; " + installed + ": " + reason);
  return false;
}

const std::vector<std::string>& InstalledResourcesRead() { return installed_read; }

void ResetResourceFiles() { installed_read.clear(); }

}  // namespace cavalith
