// Output files.
#include "driver/output_files.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "driver/messages.h"
#include "driver/platform.h"
#include "driver/resource_files.h"
#include "driver/run_sequence.h"
#include "html/html_structure.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

namespace fs = std::filesystem;

// The output being written, from BeginOutputFile to FinishOutputFile.
struct OutputInProgress {
  std::FILE* file = nullptr;
  std::string name;          // the name as the writer gave it, for the messages
  bool fault_noted = false;  // the reason of the failure is noted for the error's detail line
  std::string final_name;  // the name the file gets: a link's target when the name is a link
  std::string temp_name;   // the temporary file beside it; empty when written in place
  bool unnamed = false;    // a file without a name until it is complete (see CreateUnnamedFile)
  int error_code = 0;
};

OutputInProgress output;

// The regular files written so far in this run: none is written over by a later output. Their
// identities are taken only when an existing name has to be checked against them, so that a
// run into a fresh folder asks for none.
struct WrittenOutputs {
  std::vector<std::string> names;
  size_t identified = 0;  // names[0 .. identified - 1] have their identity in ids
  std::set<FileId> ids;
};

WrittenOutputs written_outputs;

bool IsWrittenOutput(const FileId& id) {
  WrittenOutputs& w = written_outputs;
  for (; w.identified < w.names.size(); ++w.identified) {
    FileId written;
    if (GetFileId(w.names[w.identified], written)) w.ids.insert(written);
  }
  return w.ids.count(id) != 0;
}

// A chain of links longer than this is taken for a loop, as the system itself does.
constexpr int kMaxLinkSteps = 40;

// A temporary name keeps at most this much of the final name, so that it stays within the
// length a folder entry may have.
constexpr size_t kMaxNameInTemporary = 200;

// Tries of a further temporary name when one is taken (left by an earlier process, say).
constexpr int kTemporaryTries = 100;

bool IsSameFileAs(const FileId& id, const std::string& other) {
  FileId other_id;
  return GetFileId(other, other_id) && other_id == id;
}

// True when id is the identity of one of the run's input files (see IsRunInputFile).
bool IsRunInput(const FileId& id) {
  const std::string inputs[] = {kPreferencesFileName, Settings.GraphicsFile, InputFileName,
                                kHtmlStructureFileName};
  for (const std::string& input : inputs) {
    if (IsSameFileAs(id, input)) return true;
  }
  for (const std::string& input : InstalledResourcesRead()) {
    if (IsSameFileAs(id, input)) return true;
  }
  return false;
}

// Follows the symbolic links from name to the name the chain ends at, which is no link (and
// may not exist yet). False for a chain that does not end.
bool FollowLinks(const std::string& name, fs::path& target) {
  target = PathFromName(name);
  for (int step = 0; step < kMaxLinkSteps; ++step) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return true;
    const fs::path link = fs::read_symlink(target, error);
    if (error) return false;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return false;
}

// ".NAME.NUMBER-TRY.tmp" in the folder of target: hidden, and unique to this process.
std::string TemporaryName(const fs::path& target, int attempt) {
  std::string name = ".";
  name += NameFromPath(target.filename()).substr(0, kMaxNameInTemporary);
  name += '.';
  name += std::to_string(ProcessNumber());
  if (attempt > 0) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += ".tmp";
  return NameFromPath(target.parent_path() / PathFromName(name));
}

// Creates the temporary file for target; like names the file it replaces, if any.
std::FILE* CreateTemporaryFile(const fs::path& target, const std::string& like) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    output.temp_name = TemporaryName(target, attempt);
    // Known before the file exists, so an interruption at any moment from here removes it.
    SetInterruptCleanup(output.temp_name.c_str());
    std::FILE* file = CreateNewFile(output.temp_name, like);
    if (file != nullptr) return file;
    const int reason = errno;
    SetInterruptCleanup(nullptr);
    errno = reason;  // for the error's detail line
    if (reason != EEXIST) break;
  }
  output.temp_name.clear();
  return nullptr;
}

// Creates the file for a name that does not exist yet. Where the system allows, the file has no
// name until it is complete, so that an end of the process at any moment before leaves nothing.
std::FILE* CreateForNewName(const fs::path& target) {
  output.final_name = NameFromPath(target);
  std::FILE* file = CreateUnnamedFile(NameFromPath(target.parent_path()));
  output.unnamed = file != nullptr;
  return output.unnamed ? file : CreateTemporaryFile(target, std::string());
}

// Creates the stream of a checked output name, or returns null with errno telling why.
std::FILE* OpenOutput(const std::string& name) {
  fs::path target;
  if (!FollowLinks(name, target)) {
    errno = ELOOP;
    return nullptr;
  }
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) {
    errno = EISDIR;
    return nullptr;
  }
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status)) {
    // A device or a pipe is written in place: nothing is created beside it or renamed over it.
    return OpenFile(name, "wb");
  }
  // A write-protected file stays as it is.
  if (exists && !IsWritableFile(NameFromPath(target))) {
    errno = EACCES;
    return nullptr;
  }
  if (!exists) return CreateForNewName(target);
  output.final_name = NameFromPath(target);
  std::FILE* file = CreateTemporaryFile(target, output.final_name);
  if (file == nullptr && errno == EACCES) {
    // A folder that takes no new file while the file itself may be written: in place, as the
    // file can be replaced in no other way.
    file = OpenFile(output.final_name, "wb");
  }
  return file;
}

// Ends the output in progress with its error code, the detail line giving the program's own
// reason.
[[noreturn]] void FailBecause(std::string_view reason) {
  NoteFileFault(output.name, reason);
  output.fault_noted = true;
  OutputFileFailed();
}

}  // namespace

bool IsRunInputFile(const std::string& name) {
  FileId id;
  return GetFileId(name, id) && IsRunInput(id);
}

std::FILE* BeginOutputFile(const std::string& name, int error_code) {
  DiscardOutputFile();
  output.error_code = error_code;
  output.name = name;
  output.fault_noted = false;
  if (HoldsNul(name)) {
    errno = EINVAL;
    OutputFileFailed();
  }
  if (!NameExists(name)) {
    output.file = CreateForNewName(PathFromName(name));  // no file nor link: nothing to check
  } else {
    // Never over an input, the log, or a file this run has written already.
    FileId id;
    if (GetFileId(name, id)) {
      if (IsRunInput(id)) FailBecause(kInputFileReason);
      if (IsSameFileAs(id, kLogFileName)) FailBecause("is the log of this run");
      if (IsWrittenOutput(id)) FailBecause("is an output written earlier in this run");
    }
    output.file = OpenOutput(name);
  }
  if (output.file == nullptr) OutputFileFailed();
  return output.file;
}

void FinishOutputFile() {
  std::FILE* file = output.file;
  if (file == nullptr) return;
  if (output.unnamed) {
    // Named once every byte is out; a name that has come up meanwhile is not replaced.
    if (std::fflush(file) != 0 || std::ferror(file) ||
        !NameUnnamedFile(file, output.final_name)) {
      OutputFileFailed();
    }
    output.file = nullptr;
    output.unnamed = false;
    if (std::fclose(file) != 0) {
      const int reason = errno;
      RemoveFile(output.final_name);
      errno = reason;
      OutputFileFailed();
    }
  } else {
    output.file = nullptr;
    // A close that fails has lost the end of the file.
    const bool written = !std::ferror(file);
    if (std::fclose(file) != 0 || !written) OutputFileFailed();
    if (!output.temp_name.empty()) {
      if (!ReplaceFile(output.temp_name, output.final_name)) OutputFileFailed();
      SetInterruptCleanup(nullptr);
      output.temp_name.clear();
    }
  }
  if (!output.final_name.empty()) written_outputs.names.push_back(output.final_name);
  output.final_name.clear();
}

void OutputFileFailed() {
  // Unless a reason is noted already, errno holds it still: the failed call was the last.
  if (!output.fault_noted) NoteFileFault(output.name, errno);
  const int code = output.error_code;
  DiscardOutputFile();
  ReportError(code);
}

void DiscardOutputFile() {
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (!output.temp_name.empty()) {
    RemoveFile(output.temp_name);
    SetInterruptCleanup(nullptr);
  }
  output.temp_name.clear();
  output.final_name.clear();
  output.unnamed = false;
}

void ResetOutputFiles() {
  DiscardOutputFile();
  written_outputs = WrittenOutputs();
}

}  // namespace cavalith
