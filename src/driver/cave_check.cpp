// The check of cave files.
#include "driver/cave_check.h"

#include <algorithm>
#include <memory>
#include <new>

#include "cavefile/cave_reader.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

constexpr const char* kCheckUsage =
    "Usage: cavalith --check CAVE-FILE...\n"
    "Reads each cave file as a conversion would and names, at its line, every decision the\n"
    "reader makes without a word there. Writes no file.\n";

// What a conversion's warning is, as a finding of a check says it.
struct WarningFinding {
  WarningCode code;
  NoticeCode notice;
  std::string_view says;  // what the reader does
};

// A code without a row here yields no finding, as ReportWarning adds one only on a match. With one
// row per code, a warning gives at most one finding.
constexpr WarningFinding kWarningFindings[] = {
    {WarningCode::kUnknownColor, NoticeCode::kUnknownColor, "the colour of \"Gray2\" is taken"},
    {WarningCode::kCaveTooWide, NoticeCode::kMapTooWide, "only the first 40 cells are read"},
    {WarningCode::kUnknownMapChar, NoticeCode::kMapChar, "Space is put there"},
    {WarningCode::kUnknownObjectWord, NoticeCode::kUnknownItem, "Space is drawn"},
};

}  // namespace

// Lines below 1 become 1 before the duplicate test, so places 0 and 1 share one key. The cave is
// not in the key: if two caves report the same identifier at one line, only the first one's text
// is kept.
void CheckSink::Add(int64_t line, int32_t cave, bool error, std::string id, std::string_view text) {
  if (line < 1) line = 1;
  // Once, not once per level or cell.
  if (!found_.insert({line, id}).second) return;
  std::string said = cave > 0 ? "cave " + std::to_string(cave) + ": " : std::string();
  said += text;
  // The identifier may be moved only now, since the set above took its own copy for the key.
  findings_.push_back({line, error, std::move(id), std::move(said)});
}

void CheckSink::ReportWarning(WarningCode code, const MessagePlace& place, std::string_view what) {
  for (const WarningFinding& w : kWarningFindings) {
    if (w.code != code) continue;
    std::string text(what);
    // With what "Foo" in cave 3, an unknown object word reads "cave 3: Foo: Space is drawn"; an
    // empty what drops the "Foo: " part.
    text += what.empty() ? "" : ": ";
    text += w.says;
    Add(place.SourceLine > 0 ? place.SourceLine : place.Line, place.Cave, false,
        std::string(NoticeId(w.notice)), text);
  }
  // Warning 2 is met at every row past the 22nd: its notice names the first of them.
}

void CheckSink::ReportNotice(NoticeCode code, const MessagePlace& place, std::string_view text) {
  Add(place.Line, place.Cave, false, std::string(NoticeId(code)), text);
}

void CheckSink::AddError(const Fault& fault) {
  std::string text(ErrorText(fault.Code));
  const std::string detail =
      !fault.Place.FaultReason.empty() ? fault.Place.FaultReason : fault.What;
  if (!detail.empty()) text += " (" + detail + ")";
  const int64_t line = fault.Place.FaultReason.empty() ? fault.Place.Line : 1;
  Add(line, fault.Place.Cave, true, "error-" + std::to_string(Number(fault.Code)), text);
}

std::vector<Finding> CheckSink::Findings() const {
  std::vector<Finding> sorted = findings_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
  return sorted;
}

int CheckCaveFiles(const std::vector<std::string>& names, Console& console) {
  if (names.empty()) {
    console.Write(kCheckUsage);
    return 2;
  }
  const SettingsRecord settings;  // the defaults: the check needs no resource file
  int64_t warnings = 0;
  int64_t errors = 0;
  for (const std::string& name : names) {
    // A new sink for each name keeps one file's duplicates from hiding another's. It stands
    // outside the try, so findings gathered before a fault are still printed, and the loop goes on
    // to the next name.
    CheckSink sink;
    try {
      CaveFileReader reader(settings, sink);
      reader.ReadCaveFile(name);
    } catch (const Fault& fault) {
      sink.AddError(fault);
    } catch (const std::bad_alloc&) {
      sink.AddError(Fault{ErrorCode::kOutOfMemory, std::string(kOutOfMemoryWhat), {}, {}});
    }
    for (const Finding& finding : sink.Findings()) {
      (finding.Error ? errors : warnings) += 1;
      console.WriteLine(name + ":" + std::to_string(finding.Line) +
                        (finding.Error ? ": error: " : ": warning: ") + finding.Text + " [" +
                        finding.Id + "]");
    }
  }
  console.WriteLine("Checked " + std::to_string(names.size()) + " files: " +
                    std::to_string(warnings) + " warnings, " + std::to_string(errors) + " errors.");
  // Errors outrank warnings: 5 warnings and 1 error give 2.
  if (errors > 0) return 2;
  return warnings > 0 ? 1 : 0;
}

}  // namespace cavalith
