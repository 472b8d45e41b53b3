// Output files.
#include "base/output_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "base/messages.h"
#include "base/platform.h"

namespace cavalith {

namespace {

// The output being written, from BeginOutputFile to FinishOutputFile.
struct OutputInProgress {
  std::FILE* file = nullptr;
  std::string name;          // the name as the writer gave it, for the messages
  bool fault_noted = false;  // the reason of the failure is noted for the error's detail line
  FilePlace place;           // where the name led when it was looked at
  NewFile made;              // the new file; its File is null for a device written in place
  int error_code = 0;
};

OutputInProgress output;

// The files this run has made, by the identity each had when it was made: none is written
// over by a later output. The log's among them once it is open.
std::set<FileId>* made_files = nullptr;
bool log_made = false;
FileId log_id;

std::set<FileId>& MadeFiles() {
  if (made_files == nullptr) made_files = new std::set<FileId>;
  return *made_files;
}

// The run's input files as registered: names fixed when registered, and the places of names
// that the run may still change.
std::vector<std::string> run_inputs;
std::vector<const std::string*> run_input_names;

bool IsSameFileAs(const FileId& id, const std::string& other) {
  FileId other_id;
  return GetFileId(other, other_id) && other_id == id;
}

// True when id is the identity of one of the run's input files (see IsRunInputFile).
bool IsRunInput(const FileId& id) {
  for (const std::string& input : run_inputs) {
    if (IsSameFileAs(id, input)) return true;
  }
  for (const std::string* input : run_input_names) {
    if (IsSameFileAs(id, *input)) return true;
  }
  return false;
}

// Why a regular file found at a place cannot be replaced by a new file beside it.
std::string NewFileFault(SystemError reason) {
  // The file itself may be writable, but it is never written in place: a cut-off file would
  // be all that an interruption or a full disk left.
  if (IsAccessDenied(reason)) return std::string(kFolderRefusesReason);
  return FailureReason(reason);
}

// Looks at name once and makes the new file for it; the reason when it cannot (empty: none).
// Devices and pipes are opened in place. check_outputs: refused over the files this run made.
// For the log (check_outputs false) a link at its name is replaced, never what it leads to.
std::string MakeFileFor(const std::string& name, bool check_outputs, FilePlace& place,
                        NewFile& made) {
  if (const SystemError look = LookAtName(name, place, !check_outputs); look) {
    return FailureReason(look);
  }
  if (place.Kind == FileKind::kForeignLink) return std::string(kForeignLinkReason);
  if (place.Kind == FileKind::kForeignSpecial) return std::string(kForeignSpecialReason);
  if (place.Kind != FileKind::kNone && !(place.Kind == FileKind::kLink && place.Id.Index == 0)) {
    // Never over an input, the log, or a file this run has written already.
    if (IsRunInput(place.Id)) return std::string(kInputFileReason);
    if (check_outputs && log_made && place.Id == log_id) return "is the log of this run";
    if (check_outputs && MadeFiles().count(place.Id) != 0) {
      return "is an output written earlier in this run";
    }
  }
  switch (place.Kind) {
    case FileKind::kDirectory: return FailureReason(IsAFolderError());
    case FileKind::kOther: {
      // A device or a pipe is written in place: nothing is created beside it or renamed over it.
      made = NewFile();
      const SystemError error = OpenInPlace(place, made.File);
      made.Id = place.Id;
      return error ? FailureReason(error) : std::string();
    }
    case FileKind::kRegular:
      // A write-protected file stays as it is.
      if (!IsPlaceWritable(place)) return FailureReason(AccessDeniedError());
      if (const SystemError reason = CreateFileBeside(place, made); reason) {
        return NewFileFault(reason);
      }
      return std::string();
    case FileKind::kNone:
    case FileKind::kLink:
    case FileKind::kForeignLink:
    case FileKind::kForeignSpecial: break;
  }
  const SystemError reason = CreateFileBeside(place, made);
  return reason ? FailureReason(reason) : std::string();
}

// Ends the output in progress with its error code, the detail line giving reason.
[[noreturn]] void FailBecause(std::string_view reason) {
  NoteFileFault(output.name, reason);
  output.fault_noted = true;
  OutputFileFailed();
}

}  // namespace

void RegisterInputFile(const std::string& name) { run_inputs.push_back(name); }

void RegisterInputName(const std::string* name) {
  if (std::find(run_input_names.begin(), run_input_names.end(), name) == run_input_names.end()) {
    run_input_names.push_back(name);
  }
}

bool IsRunInputFile(const std::string& name) {
  FileId id;
  return GetFileId(name, id) && IsRunInput(id);
}

std::FILE* CreateLogFile(const std::string& name, std::string& reason) {
  FilePlace place;
  NewFile made;
  reason = MakeFileFor(name, false, place, made);
  if (reason.empty() && place.Kind != FileKind::kOther) {
    // In place at once, so the log's name leads to this run's log from its first line on.
    if (const SystemError error = PutInPlace(place, made); error) reason = FailureReason(error);
  }
  if (!reason.empty()) {
    DiscardNewFile(place, made);
    ReleasePlace(place);
    return nullptr;
  }
  log_made = true;
  log_id = made.Id;
  ReleasePlace(place);
  return made.File;
}

namespace {

// Ends with error 38 for the log, which comes before the preferences: whether it gets its
// detail line is read from them ahead.
[[noreturn]] void LogFailed(std::string_view reason) {
  const std::string kept(reason);  // the reading ahead may note a fault of its own
  ReadDetailsAhead();
  NoteFileFault(kLogFileName, kept);
  ReportError(kErrorLogFailed);
}

}  // namespace

void OpenLog() {
  // A new file in place of the log's name, written as raw bytes, so that every system writes
  // the same bytes (LF line ends). Whatever file the old name led to stays as it was.
  std::string reason;
  LogStream = CreateLogFile(kLogFileName, reason);
  if (LogStream == nullptr) LogFailed(reason);
  LogWriteLine("Cavalith v 1.2 - Logfile");
  LogWriteLine("========================================");
  LogWriteLine("");
}

std::FILE* BeginOutputFile(const std::string& name, int error_code) {
  DiscardOutputFile();
  output.error_code = error_code;
  output.name = name;
  output.fault_noted = false;
  const std::string reason = MakeFileFor(name, true, output.place, output.made);
  if (!reason.empty()) FailBecause(reason);
  output.file = output.made.File;
  return output.file;
}

void ReserveOutputSpace(uint64_t size) {
  if (output.file != nullptr && output.place.Kind != FileKind::kOther) {
    ReserveFileSpace(output.made, size);
  }
}

void FinishOutputFile() {
  std::FILE* file = output.file;
  if (file == nullptr) return;
  if (output.place.Kind == FileKind::kOther) {
    output.file = nullptr;
    output.made.File = nullptr;
    const bool written = !std::ferror(file);
    if (std::fclose(file) != 0 || !written) OutputFileFailed();
  } else {
    // Named once every byte is out. A temporary name is closed first, as a close that fails
    // has lost the end of the file; an unnamed file needs its handle for its name.
    if (std::fflush(file) != 0 || std::ferror(file)) OutputFileFailed();
    if (!output.made.Unnamed) {
      output.file = nullptr;
      output.made.File = nullptr;
      if (std::fclose(file) != 0) OutputFileFailed();
    }
    if (const SystemError error = PutInPlace(output.place, output.made); error) {
      OutputFileFailed(FailureReason(error));
    }
    if (output.made.File != nullptr) {
      output.file = nullptr;
      output.made.File = nullptr;
      if (std::fclose(file) != 0) OutputFileFailed();
    }
    RemoveStaleTemporaries(output.place);
    MadeFiles().insert(output.made.Id);
  }
  output.made = NewFile();
  ReleasePlace(output.place);
}

void OutputFileFailed() {
  // Unless a reason is noted already, the failed stream call was the last.
  if (!output.fault_noted) NoteFileFault(output.name, FailureReason(LastStreamError()));
  const int code = output.error_code;
  DiscardOutputFile();
  ReportError(code);
}

void OutputFileFailed(std::string_view reason) { FailBecause(reason); }

void DiscardOutputFile() {
  DiscardNewFile(output.place, output.made);
  output.file = nullptr;
  ReleasePlace(output.place);
}

void ResetOutputFiles() {
  DiscardOutputFile();
  if (made_files != nullptr) made_files->clear();
  log_made = false;
  ForgetScannedFolders();
}

void ForgetInputFiles() {
  run_inputs.clear();
  run_input_names.clear();
}

}  // namespace cavalith
