// The check of cave files for their authors: every decision the reader makes without a word in a
// conversion, named at its line in the form that editors and build tools read.
#ifndef CAVALITH_DRIVER_CAVE_CHECK_H_
#define CAVALITH_DRIVER_CAVE_CHECK_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/console.h"
#include "report/message_sink.h"

namespace cavalith {

// One finding of a check: at a line of a file, a notice's identifier or "error-N", and its text.
struct Finding {
  int64_t Line = 1;
  bool Error = false;
  std::string Id;
  std::string Text;
};

// The sink of a check: gathers the notices and warnings of one file as findings, each once at
// its line (a warning repeated for every level or cell is one finding), and nothing else.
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
  // The findings by line, each line's in the order they were met.
  std::vector<Finding> Findings() const;

 private:
  void Add(int64_t line, int32_t cave, bool error, std::string id, std::string_view text);
  std::vector<Finding> findings_;
  std::set<std::pair<int64_t, std::string>> found_;  // the line and identifier of each finding
};

// Checks the cave files names in the order given, writing each finding as
// "FILE:LINE: warning: TEXT [ID]" or "FILE:LINE: error: TEXT [error-N]" and, last, "Checked N
// files: W warnings, E errors.". Reads each file as a conversion with the default preferences
// would, and writes no file. Returns the exit status: 0 without findings, 1 with warnings only,
// 2 when a file could not be opened or read to its end (or no name was given: a usage text).
int CheckCaveFiles(const std::vector<std::string>& names, Console& console);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_CAVE_CHECK_H_
