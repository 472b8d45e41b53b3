// The check of cave files for their authors: every decision the reader makes without a word in a
// conversion, named at its line and column in the form that editors and build tools read.
#ifndef CAVALITH_DRIVER_CAVE_CHECK_H_
#define CAVALITH_DRIVER_CAVE_CHECK_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/console.h"
#include "base/text_files.h"
#include "report/message_sink.h"

namespace cavalith {

// One finding of a check: at a line of a file, a notice's identifier or "error-N", and its text.
struct Finding {
  int64_t Line = 1;
  // Where on the line, from 1; 0: the whole line. In bytes as the reader gives it, in
  // characters once PlaceFindings has read the line back.
  int32_t Column = 0;
  int32_t Cave = 0;  // the cave it is about, from 1; 0: the file
  bool Error = false;
  std::string Id;
  std::string Text;
  // The line's text once read back (around the column, "..." where a long line is cut), and
  // the column's character in it, from 1; 0: the line was not read back.
  std::string Source;
  int32_t SourceColumn = 0;
};

// The sink of a check: gathers the notices and warnings of one file as findings, each once at
// its line and column (a warning repeated for every level or cell is one finding), and nothing
// else.
class CheckSink : public MessageSink {
 public:
  void ReportWarning(WarningCode code, const MessagePlace& place,
                     std::string_view what = {}) override;
  void ReportInfo(InfoCode, std::string_view) override {}
  void Progress(std::string_view) override {}
  void LogLine(std::string_view) override {}
  bool WantsDetails() const override { return true; }
  void ReportNotice(NoticeCode code, const MessagePlace& place, std::string_view text) override;
  bool WantsNotices() const override { return true; }

  // The fault that ended the reading, as the last finding.
  void AddError(const Fault& fault);
  // The findings by line and column, each place's in the order they were met.
  std::vector<Finding> Findings() const;
  // The same, handed over: the sink holds none after it.
  std::vector<Finding> TakeFindings();

 private:
  // kind: the notice's code, or an error's number past them all.
  void Add(int64_t line, int32_t column, int32_t cave, bool error, int kind, std::string id,
           std::string_view text);
  std::vector<Finding> findings_;
  bool in_order_ = true;  // findings_ is sorted by line and column as it stands
  // The line, column and kind of each finding.
  std::set<std::tuple<int64_t, int32_t, int>> found_;
};

// Reads the lines of findings (sorted by line) back from source, opened at the start of the
// text that was checked: each finding gets its line's text, and its column counted in UTF-8
// characters (a byte that begins no character counts as one).
void PlaceFindings(std::vector<Finding>& findings, LineReader& source);

// A finding in the form compilers use: "FILE:LINE:COLUMN: warning: TEXT [ID]" (or "error:"),
// then, when its line was read, the line and a caret under the column, indented, each line
// with its line end.
std::string FindingLines(const std::string& name, const Finding& finding);

// The findings of the cave file name as a check of it alone shows them, read as a conversion with
// the default preferences would.
std::vector<Finding> CheckCaveFile(const std::string& name);

// Checks the cave files named by arguments (options first: "--ignore ID[,ID...]",
// "--check-format text|sarif"; a folder gives its .bd files and those of its subfolders), in the
// order given, writing each finding as FindingLines says and, last, "Checked N files: W
// warnings, E errors." (or the findings as one SARIF 2.1.0 log). Reads each file as a conversion
// with the default preferences would, and writes no file. Returns the exit status: 0 without
// findings, 1 with warnings only, 2 when a file could not be opened or read to its end (or the
// arguments are wrong: a usage text).
int CheckCaveFiles(const std::vector<std::string>& arguments, Console& console);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_CAVE_CHECK_H_
