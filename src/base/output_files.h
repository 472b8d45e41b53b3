// Output files: every picture, page and log is made here. A file is checked against the run's
// inputs and outputs, written to a new temporary file beside it, and given its name only when
// it is complete; so after a failed or interrupted run the earlier file of that name is still
// there, whole, and no half-written file is left.
#ifndef CAVALITH_BASE_OUTPUT_FILES_H_
#define CAVALITH_BASE_OUTPUT_FILES_H_

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "base/run_budget.h"

namespace cavalith {

// Reasons of the program's own for an output that is not made.
inline constexpr std::string_view kInputFileReason = "is an input file of this run";
inline constexpr std::string_view kFolderRefusesReason = "the folder refuses new files";
inline constexpr std::string_view kForeignLinkReason =
    "is a link of another user in a shared folder";
inline constexpr std::string_view kForeignSpecialReason =
    "is a pipe or device of another user in a shared folder";
inline constexpr std::string_view kLogReason = "is the log of this run";
inline constexpr std::string_view kEarlierOutputReason = "is an output written earlier in this run";

// The files of one run: its input files, over which no output and no log is made, and the
// outputs it has made, none of which a later output may replace; and the run's budget, which
// every stage that makes outputs is handed with them. Safe to share between threads.
class RunFiles {
 public:
  // A run on the processors this process may use (UsableProcessorCount).
  RunFiles();
  explicit RunFiles(const BudgetLimits& limits) : budget_(limits) {}
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  RunBudget& Budget() { return budget_; }

  // Makes name one of the run's input files: the file it names now (links followed), or, while
  // it names none, whatever file it names when an output is made. Known once, the identity is
  // kept: a collection has hundreds of inputs, and an output must not stat them all.
  void AddInput(const std::string& name);
  // True when name is the same file (links followed) as one of the run's input files.
  bool IsInput(const std::string& name) const;

  // Why no output may be made over the file of identity id (check_outputs: not over the log or
  // an earlier output either); none when one may.
  Failure Refusal(const FileId& id, bool check_outputs) const;
  // Notes a file made by the run at name; for the log (is_log), also the earlier log that keeps
  // its name until the run's log is complete.
  void AddMade(const FileId& id, const std::string& name, bool is_log);
  // The names of the run's input files, in the order they were added.
  std::vector<std::string> InputNames() const;
  // The outputs made so far, each by its name and the identity of the file made, the log left
  // out.
  std::vector<std::pair<std::string, FileId>> Made() const;

 private:
  struct Input {
    std::string name;
    bool known = false;  // id is the file it named
    FileId id;
  };
  mutable std::mutex mutex_;
  mutable std::vector<Input> inputs_;
  // The outputs made, by their identity, each with the name it was put at. An identity alone
  // does not tell: once another process has replaced an output, the system may give its number
  // to a new file of that process's. An output is this run's only while its name still leads to
  // it.
  std::map<FileId, std::string> made_;
  // The log, and until it takes its name the earlier log there.
  std::vector<FileId> log_ids_;
  RunBudget budget_;
};

// Leave for one output to be made ahead of its turn (OutputTurn::kAhead): written while the
// outputs before it in the run are still being made. The run's budget gives out at most its
// OutputsAhead at once, so that with the outputs made in their turn (at most its Outputs) they
// stay well within the new files that the interruption's cleanup holds (platform.h). Held from
// before the file is made until it is in place or thrown away.
class TurnAhead {
 public:
  TurnAhead() = default;
  // A turn of files, or none (held() false) while all are held.
  static TurnAhead Take(RunFiles& files);
  TurnAhead(TurnAhead&& other) noexcept : files_(other.files_) { other.files_ = nullptr; }
  TurnAhead& operator=(TurnAhead&& other) noexcept;
  ~TurnAhead() { Return(); }
  bool held() const { return files_ != nullptr; }

 private:
  void Return();
  RunFiles* files_ = nullptr;
};

// How an output's bytes go to its file.
enum class OutputBuffering { kBuffered, kUnbuffered };

// When an output is made: in its turn, once every output before it in the run is in place (one
// of the budget's Outputs held while it is made, waited for when all are taken); or
// ahead of it (holding a TurnAhead), while earlier outputs are still being written. An output
// made ahead is written only where nothing outside sees it before Commit: a device or a pipe
// found at its name is not opened (WritesInPlace), and Commit looks at the name's entry again,
// which by then may be an output put in place meanwhile, through a link, and is refused as such.
enum class OutputTurn { kInTurn, kAhead };

// One output file from its beginning to its end. Made: the name is looked at once, links
// followed; a name that is a regular file, or none yet, is written to a new file in the folder
// where the name leads and put in place of the name by Commit; a device or a pipe is written in
// place. Refused when the name is an input file of the run, the log, or an output written
// earlier in the run. Not committed (an error, an exception that leaves the writer): thrown
// away, the earlier file of its name as it was.
class OutputFile {
 public:
  OutputFile(RunFiles& files, std::string name,
             OutputBuffering buffering = OutputBuffering::kBuffered,
             OutputTurn turn = OutputTurn::kInTurn);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once the file could not be made or written; failure() tells why.
  bool ok() const { return !failure_; }
  const std::string& Name() const { return name_; }
  const Failure& failure() const { return failure_; }
  // True when the name leads to a device or a pipe, written in place: made ahead of its turn,
  // such an output is not opened, and is to be made again in its turn.
  bool WritesInPlace() const { return place_.Kind == FileKind::kOther; }

  // Writes bytes; false, with the reason, when the system refused them.
  bool Write(const char* data, size_t size);
  // Tells the system the size the file will have, before its first byte (see
  // ReserveFileSpace); nothing for a device or a pipe written in place.
  void Reserve(uint64_t size);
  // Closes the file and gives it its name, replacing the earlier file; false, with the reason
  // and the temporary file removed, when the close or the rename fails.
  bool Commit();
  // Marks the file as failed for a reason of the program's own, and throws it away.
  void Fail(std::string_view reason);

 private:
  bool Failed(Failure failure);
  void Discard();
  void ReturnOutput();

  RunFiles& files_;
  std::string name_;
  OutputTurn turn_;
  Failure failure_;
  bool holds_output_ = false;  // one of the budget's Outputs, while made in its turn
  FilePlace place_;            // where the name led when it was looked at
  NewFile made_;               // the new file; its File is null for a device written in place
  std::FILE* file_ = nullptr;
};

// The run's log, from its making to its commit. Made as an output is, its name looked at once,
// but checked against the run's input files known so far only, and a link at its name is
// replaced, never what it leads to; a device or a pipe is written in place, and what it refuses
// goes unnoticed, as it is the user's own choice of where the lines go (/dev/null, say). Where
// nothing has the log's name yet, the new file takes it at once, so that the name leads to this
// run's log from its first line on. Where an earlier log (or a link) is there, the new file takes
// its place only at Commit, once the run has written its last line: a log that cannot be written to
// its end (a full disk, the limit of a file's size, a failing disk) leaves the earlier one whole,
// and an output led to the log's name meets the earlier log, which is refused as the log. Not
// committed: thrown away, unless it has its name already.
class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Discard(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Makes the log at name for the run of files; false, with the reason, when it cannot.
  bool Make(RunFiles& files, const std::string& name);
  // True while the log is made and every write has gone through.
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Name() const { return name_; }
  // Why the log could not be made, written or put in place; none while nothing failed.
  const Failure& failure() const { return failure_; }
  // Writes text, and a line end after it when line_end, and flushes them; false once the system
  // has refused a write (the reason then kept, the log thrown away unless it has its name).
  bool Write(std::string_view text, bool line_end);
  // Closes the log and gives it its name where it has none yet; false, with the reason, when a
  // write failed before or the close or the rename fails (the earlier log then stays), or when
  // it was never made. Once closed, true.
  bool Commit();

 private:
  bool Failed(Failure failure);
  void Discard();

  std::string name_;
  Failure failure_;
  FilePlace place_;  // where the name led when it was looked at
  NewFile made_;     // the new file until it has its name
  std::FILE* file_ = nullptr;
  bool in_place_ = false;  // the log has its name (or is a device or a pipe written in place)
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_OUTPUT_FILES_H_
