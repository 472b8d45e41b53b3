// Resource files, from the working directory or the installed data folder.
#include "base/resource_files.h"

#include "base/output_files.h"
#include "base/platform.h"
#include "base/text_files.h"

namespace cavalith {

std::string InstalledDataFolder() {
  const std::string executable = RunningExecutablePath();
  if (executable.empty()) return {};
  return DataFolderBeside(executable);
}

OpenedResource ResourceFiles::Open(LineReader& reader, const std::string& name) {
  OpenedResource opened;
  if (reader.Open(name)) {
    opened.Opened = true;
    return opened;
  }
  opened.FaultFile = name;
  opened.Reason = reader.failure();
  opened.Utf16 = !reader.Utf16Mark().empty();
  // Only a name that the working directory does not have at all is looked for elsewhere: a file
  // that is there but cannot be read is the fault it always was.
  if (!reader.Missing() || name.empty() || FileNamePartStart(name) != 0 ||
      installed_folder_.empty()) {
    return opened;
  }
  const std::string installed = installed_folder_ + name;
  if (reader.Open(installed)) {
    opened = OpenedResource();
    opened.Opened = true;
    opened.InstalledPath = installed;
    installed_read_.push_back(installed);
    if (files_ != nullptr) files_->AddInput(installed);
    return opened;
  }
  if (!reader.Utf16Mark().empty()) {
    // The installed file is there, but in UTF-16: that is the fault, of that file.
    opened.FaultFile = installed;
    opened.Reason = reader.failure();
    opened.Utf16 = true;
    return opened;
  }
  // Both places, each with the reason it could not be read from.
  const std::string failure = FailureReason(reader.failure());
  const std::string reason = failure.empty() ? "not readable" : failure;
  opened.Reason = Failure(FailureReason(NoSuchFileError()) + "; " + installed + ": " + reason);
  return opened;
}

}  // namespace cavalith
