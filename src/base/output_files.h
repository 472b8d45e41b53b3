// Output files: every picture and the page is made here. A file is checked against the run's
// inputs and outputs, written to a new temporary file beside it, and given its name only when
// it is complete; so after a failed or interrupted run the earlier file of that name is still
// there, whole, and no half-written file is left.
#ifndef CAVALITH_BASE_OUTPUT_FILES_H_
#define CAVALITH_BASE_OUTPUT_FILES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cavalith {

// Makes name one of the run's input files, over which no output and no log is made.
void RegisterInputFile(const std::string& name);
// Makes whatever file *name names when an output is made one of the run's input files: for a
// name the run sets or changes as it goes (the cave file's, once typed). *name outlives the run.
void RegisterInputName(const std::string* name);

// True when name is the same file (links followed) as one of the run's input files
// registered so far (RegisterInputFile).
bool IsRunInputFile(const std::string& name);

// Begins the output file name and returns the stream its bytes go to. Ends the run with
// error_code (11 for a picture, 24 for the page) when the name is an input file of the run,
// the log, or an output written earlier in the run, or when the file cannot be made.
// The name is looked at once, links followed; a name that is a regular file, or none yet, is
// written to a new file in the folder where the name leads and put in place of the name when it
// is complete; a device or a pipe is written in place.
// One output is in progress at a time.
std::FILE* BeginOutputFile(const std::string& name, int error_code);

// Looks at the log's name once and puts a new, empty file in its place, as an output is made
// (a device or a pipe is opened in place); the stream, or null with reason telling why. Never
// over one of the run's input files known so far.
std::FILE* CreateLogFile(const std::string& name, std::string& reason);

// Puts a new log file in place of the log's name (CreateLogFile) and writes its header. Error 38
// when it cannot, or when the log's name is one of the run's input files known so far.
void OpenLog();

// Reasons of the program's own for an output that is not made.
inline constexpr std::string_view kFolderRefusesReason = "the folder refuses new files";
inline constexpr std::string_view kForeignLinkReason =
    "is a link of another user in a shared folder";
inline constexpr std::string_view kForeignSpecialReason =
    "is a pipe or device of another user in a shared folder";

// Tells the system the size the output in progress will have, before its first byte (see
// ReserveFileSpace); nothing for a device or a pipe written in place.
void ReserveOutputSpace(uint64_t size);

// Closes the output in progress and gives it its name, replacing the earlier file. Ends the
// run with its error code when the close or the rename fails; the temporary file is removed.
void FinishOutputFile();

// Throws the output in progress away (see DiscardOutputFile) and ends the run with its error
// code. For a write that failed.
[[noreturn]] void OutputFileFailed();
// The same for a failure whose reason is the program's own, given in the detail line.
[[noreturn]] void OutputFileFailed(std::string_view reason);

// Throws the output in progress away, if there is one: closes it and removes its temporary
// file, so the earlier file of its name stays as it was. No message.
void DiscardOutputFile();

// One output file from its beginning (BeginOutputFile, with the error code) to its end: given
// its name by Commit (FinishOutputFile), and thrown away (DiscardOutputFile) when it goes
// uncommitted, as when an error or an exception leaves the writer.
class PendingOutputFile {
 public:
  PendingOutputFile(const std::string& name, int error_code)
      : file_(BeginOutputFile(name, error_code)) {}
  ~PendingOutputFile() {
    if (committed_) return;
    try {
      DiscardOutputFile();
    } catch (...) {
      // Nothing may leave a destructor; the run's end throws the output away once more.
    }
  }
  PendingOutputFile(const PendingOutputFile&) = delete;
  PendingOutputFile& operator=(const PendingOutputFile&) = delete;

  // The stream the file's bytes go to.
  std::FILE* File() const { return file_; }
  // The size the file will have, told before its first byte (ReserveOutputSpace).
  void Reserve(uint64_t size) { ReserveOutputSpace(size); }
  // Closes the file and gives it its name (see FinishOutputFile, which ends the run when it
  // cannot).
  void Commit() {
    committed_ = true;
    FinishOutputFile();
  }

 private:
  std::FILE* file_;
  bool committed_ = false;
};

// Throws away the output in progress and forgets the outputs written so far.
void ResetOutputFiles();
// Forgets the input files registered (RegisterInputFile).
void ForgetInputFiles();

}  // namespace cavalith

#endif  // CAVALITH_BASE_OUTPUT_FILES_H_
