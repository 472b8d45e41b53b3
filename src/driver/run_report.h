// The run's report: every message of a conversion as the user reads it, on the console and in
// the log, and the fatal error path. The only place that prints.
#ifndef CAVALITH_DRIVER_RUN_REPORT_H_
#define CAVALITH_DRIVER_RUN_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/output_files.h"
#include "report/fault.h"
#include "report/message_sink.h"

namespace cavalith {

// The most warnings one run writes; in place of the next, a line that says more were left out.
inline constexpr int64_t kWarningLimit = 10000;

// Name of the log file in the working directory, and its header.
inline constexpr const char* kLogFileName = "Cavalith_v1-2.log";

// The detail line of a message about what at place: "FILE: REASON" for a file that could not be
// opened or made, otherwise "FILE:LINE: cave N: WHAT", each part only when known.
std::string DetailLine(const MessagePlace& place, std::string_view what);

// The text of information 13, 14 and 15 about subject.
std::string InfoText(InfoCode code, std::string_view subject);

// Writes the messages of a run to its console and, once it is open, to its log: each warning
// and information as "Warning: " or the text on both, with the detail line after it when details
// are on; the progress on the console alone, the summary lines in the log alone. At most
// kWarningLimit warnings are written: an input that gives more (a command over millions of cells
// with an unknown word) must not fill the disk with its log.
class RunReport : public MessageSink {
 public:
  explicit RunReport(Console& console) : console_(console) {}
  ~RunReport() override { CloseLog(); }
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Makes the log at name (see LogFile) and writes into it from now on, as raw bytes, a line
  // flushed at its end; the reason when it cannot. A write that fails from then on ends the run:
  // it is error 45, raised where the line was written (the earlier log stays where there was
  // one).
  Failure MakeLog(RunFiles& files, const std::string& name);
  // The log from now on gathered in text instead, line after line: the log of one game of a
  // collection, written into the run's log once every earlier game's is there. Null: none.
  void SetLogText(std::string* text) { log_text_ = text; }
  // Writes text, whole lines with their line ends, into the log as it stands.
  void LogText(std::string_view text);
  // Puts the log, its last line written, in place (see LogFile::Commit): error 45 when it cannot,
  // or when a write failed before.
  void CommitLog();
  // Closes the log, put in place where it can be (a run that ends without its commit).
  void CloseLog() { log_.Commit(); }
  // Whether a detail line follows each message (the MessageDetails setting).
  void SetDetails(bool details) { details_ = details; }

  void ReportWarning(WarningCode code, const MessagePlace& place,
                     std::string_view what = {}) override;
  void ReportInfo(InfoCode code, std::string_view subject) override;
  void Progress(std::string_view text) override { console_.Write(text); }
  void LogLine(std::string_view text) override;
  bool WantsDetails() const override { return details_; }

  // A line on the console alone (the banner, the question).
  void ConsoleLine(std::string_view text) { console_.WriteLine(text); }
  // "Error: " and the fault's text (with details on, then its detail line), then "Press ENTER to
  // exit." on the console, the same lines but the last in the log, which is then complete and
  // put in place; then waits for one line of the console's input. A log that cannot take them, or
  // be put in place, is error 45 on the console before the closing line. The fault's own
  // Details, when it has them, rule over the setting.
  void ReportError(const Fault& fault);
  // The same lines but "Press ENTER to exit.", and no wait: the error that ends one game of a
  // collection, after which the other games go on.
  void ReportFault(const Fault& fault);
  // Error 40 as ReportError gives it without a detail line, for a run that has no memory left
  // at all: nothing here needs any.
  void ReportErrorWithoutMemory();

 private:
  // The lines of ReportError, with its closing line or without.
  void WriteFault(const Fault& fault, bool closing_line);
  // Writes text (and a line end) into the log; false when the log failed at it, the first time.
  bool WriteLog(std::string_view text, bool line_end);
  // Error 44, the log's failure, with its reason.
  Fault LogFault() const;
  // The lines of error 45 on the console alone.
  void ShowLogFault();

  Console& console_;
  LogFile log_;
  bool log_made_ = false;
  std::string* log_text_ = nullptr;
  bool details_ = false;
  int64_t warnings_ = 0;  // warnings reported so far, those left out too
  std::string line_;      // one buffer for every warning: a run can give many thousands
};

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_RUN_REPORT_H_
