// The run's report.
#include "driver/run_report.h"

namespace cavalith {

std::string DetailLine(const MessagePlace& place, std::string_view what) {
  if (!place.FaultReason.empty()) {
    // An empty name (typed as an empty line, say) is shown, as "".
    return (place.FaultFile.empty() ? std::string("\"\"") : place.FaultFile) + ": " +
           place.FaultReason;
  }
  std::string line;
  if (!place.File.empty()) {
    const int64_t number = place.Line < 1 ? 1 : place.Line;  // nothing read yet, or an empty file
    line += place.File + ":" + std::to_string(number) + ": ";
  }
  if (place.Cave > 0) line += "cave " + std::to_string(place.Cave) + ": ";
  line += what;
  // Whichever part came last ended in ": ", so "a.bd:7: " becomes "a.bd:7". An empty line must be
  // kept out, since size() - 2 would wrap around to a huge length.
  if (what.empty() && !line.empty()) line.resize(line.size() - 2);  // no ": " at the end
  return line;
}

std::string InfoText(InfoCode code, std::string_view subject) {
  switch (code) {
    case InfoCode::kGameName: return "Name of BD game: " + std::string(subject) + ".";
    case InfoCode::kUsing: return "Using " + std::string(subject) + ".";
    case InfoCode::kFurtherNames:
      return "Only the first file is converted: " + std::string(subject) +
             " more ignored (use --collection for all).";
  }
  return {};
}

Failure RunReport::MakeLog(RunFiles& files, const std::string& name) {
  // On failure log_made_ stays false, so neither CommitLog nor WriteFault tries to commit this
  // log.
  if (!log_.Make(files, name)) return log_.failure();
  log_made_ = true;
  return Failure();
}

bool RunReport::WriteLog(std::string_view text, bool line_end) {
  // The gathered text goes before the run's own log, even when that log is open.
  if (log_text_ != nullptr) {
    log_text_->append(text);
    if (line_end) log_text_->push_back('\n');
    return true;
  }
  // No log, or one that failed before: nothing more goes to it.
  if (!log_.IsOpen()) return true;
  return log_.Write(text, line_end);
}

Fault RunReport::LogFault() const {
  return Fault{ErrorCode::kLogWriteFailed,
               {},
               FileFaultPlace(log_.Name(), FailureReason(log_.failure())),
               std::nullopt};
}

void RunReport::ShowLogFault() {
  const Fault fault = LogFault();
  console_.WriteLine("Error: " + std::string(ErrorText(fault.Code)));
  if (details_) console_.WriteLine(DetailLine(fault.Place, fault.What));
}

void RunReport::CommitLog() {
  if (log_made_ && !log_.Commit()) throw LogFault();
}

void RunReport::LogLine(std::string_view text) {
  if (!WriteLog(text, true)) throw LogFault();
}

void RunReport::LogText(std::string_view text) {
  if (!text.empty() && !WriteLog(text, false)) throw LogFault();
}

void RunReport::ReportInfo(InfoCode code, std::string_view subject) {
  const std::string line = InfoText(code, subject);
  // The console comes first: LogLine can throw, and the user has then already seen the message.
  console_.WriteLine(line);
  LogLine(line);
}

void RunReport::ReportWarning(WarningCode code, const MessagePlace& place, std::string_view what) {
  // Counted before the test: warnings 1 to 10000 are written, number 10001 gives the closing
  // notice, and from 10002 on nothing is written.
  if (++warnings_ > kWarningLimit) {
    if (warnings_ == kWarningLimit + 1) {
      const std::string line =
          "Further warnings left out: more than " + std::to_string(kWarningLimit) + " in this run.";
      console_.WriteLine(line);
      LogLine(line);
    }
    return;
  }
  line_.assign("Warning: ");
  line_ += WarningText(code);
  console_.WriteLine(line_);
  LogLine(line_);
  if (!details_) return;
  const std::string detail = DetailLine(place, what);
  console_.WriteLine(detail);
  LogLine(detail);
}

void RunReport::ReportError(const Fault& fault) {
  WriteFault(fault, true);
  std::string discarded;
  console_.ReadLine(discarded);
}

void RunReport::ReportFault(const Fault& fault) { WriteFault(fault, false); }

void RunReport::WriteFault(const Fault& fault, bool closing_line) {
  // The fault's own choice counts when it has one, even if it is false while details_ is true.
  const bool details = fault.Details.value_or(details_);
  std::string line = "Error: ";
  line += ErrorText(fault.Code);
  console_.WriteLine(line);
  std::string detail;
  if (details) {
    detail = DetailLine(fault.Place, fault.What);
    console_.WriteLine(detail);
  }
  // WriteLog is called directly and its result dropped, because LogLine would throw a second Fault
  // out of the reporting of the first.
  WriteLog(line, true);
  if (details) WriteLog(detail, true);
  if (!closing_line) return;
  // The log is complete: put in place before the wait. A log that failed now is said here; one
  // that failed before is the fault itself.
  if (log_made_ && !log_.Commit() && fault.Code != ErrorCode::kLogWriteFailed) ShowLogFault();
  console_.WriteLine("Press ENTER to exit.");
}

void RunReport::ReportErrorWithoutMemory() {
  const std::string_view text = ErrorText(ErrorCode::kOutOfMemory);
  // Written in pieces, since joining them into one string could allocate.
  console_.Write("Error: ");
  console_.WriteLine(text);
  console_.WriteLine("Press ENTER to exit.");
  if (WriteLog("Error: ", false)) WriteLog(text, true);
  console_.SkipLine();  // the wait reads up to the line end and keeps nothing
}

}  // namespace cavalith
