// The message sink: where a stage sends its warnings, its information and its progress. The run
// hands one down to every stage; a conversion prints to the console and the log, a check
// collects what it is told.
#ifndef CAVALITH_REPORT_MESSAGE_SINK_H_
#define CAVALITH_REPORT_MESSAGE_SINK_H_

#include <string_view>

#include "report/fault.h"
#include "report/message_codes.h"

namespace cavalith {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A warning by code, about what at place.
  virtual void ReportWarning(WarningCode code, const MessagePlace& place,
                             std::string_view what = {}) = 0;
  // Information by code; subject is the game's name (13), the file (14) or the count (15).
  virtual void ReportInfo(InfoCode code, std::string_view subject) = 0;
  // Progress of a long stage, for the console alone, as it stands (no line end added).
  virtual void Progress(std::string_view text) = 0;
  // A summary line of a stage, for the log alone.
  virtual void LogLine(std::string_view text) = 0;
  // Whether a warning's text about what is shown: a stage that would make a costly text for many
  // thousands of warnings asks first.
  virtual bool WantsDetails() const = 0;
  // A decision of the reader's that a conversion makes without a word, with its text, at place;
  // only asked of a sink that wants them (WantsNotices), as finding them costs.
  virtual void ReportNotice(NoticeCode code, const MessagePlace& place, std::string_view text) {
    (void)code;
    (void)place;
    (void)text;
  }
  virtual bool WantsNotices() const { return false; }
};

// A sink that drops everything: for work whose messages nobody reads.
class QuietSink : public MessageSink {
 public:
  void ReportWarning(WarningCode, const MessagePlace&, std::string_view) override {}
  void ReportInfo(InfoCode, std::string_view) override {}
  void Progress(std::string_view) override {}
  void LogLine(std::string_view) override {}
  bool WantsDetails() const override { return false; }
};

}  // namespace cavalith

#endif  // CAVALITH_REPORT_MESSAGE_SINK_H_
