// The check of cave files.
#include "driver/cave_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "cavefile/cave_reader.h"
#include "cavefile/reader_notices.h"
#include "driver/cave_search.h"
#include "driver/check_sarif.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

constexpr const char* kCheckUsage =
    "Usage: cavalith --check [--ignore ID[,ID...]] [--check-format text|sarif] NAME...\n"
    "Reads each cave file as a conversion would and names, at its line and column, every\n"
    "decision the reader makes without a word there. A NAME that is a folder gives its .bd\n"
    "files. Writes no file. docs/checks.md tells what each ID means.\n";

// The findings of one file that are shown; the rest are counted in one line.
constexpr size_t kShownFindings = 200;

// The characters of a line shown around a finding's column, at most.
constexpr size_t kShownSource = 160;

// What a conversion's warning is, as a finding of a check says it. The map's warnings are not
// here: the reader's notices name each map character and each row's width in characters.
struct WarningFinding {
  WarningCode code;
  NoticeCode notice;
  std::string_view says;  // what the reader does
};

constexpr WarningFinding kWarningFindings[] = {
    {WarningCode::kUnknownColor, NoticeCode::kUnknownColor, "the colour of \"Gray2\" is taken"},
    {WarningCode::kUnknownObjectWord, NoticeCode::kUnknownItem, "Space is drawn"},
};

std::string Counted(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

namespace {

bool Before(const Finding& a, const Finding& b) {
  return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
}

}  // namespace

void CheckSink::Add(int64_t line, int32_t column, int32_t cave, bool error, int kind,
                    std::string id, std::string_view text) {
  if (line < 1) line = 1;
  if (column < 0) column = 0;
  // Once, not once per level or cell.
  if (!found_.insert({line, column, kind}).second) return;
  std::string said = cave > 0 ? "cave " + std::to_string(cave) + ": " : std::string();
  said += text;
  Finding finding;
  finding.Line = line;
  finding.Column = column;
  finding.Cave = cave > 0 ? cave : 0;
  finding.Error = error;
  finding.Id = std::move(id);
  finding.Text = std::move(said);
  if (!findings_.empty() && Before(finding, findings_.back())) in_order_ = false;
  findings_.push_back(std::move(finding));
}

void CheckSink::ReportWarning(WarningCode code, const MessagePlace& place, std::string_view what) {
  for (const WarningFinding& w : kWarningFindings) {
    if (w.code != code) continue;
    std::string text(what);
    text += what.empty() ? "" : ": ";
    text += w.says;
    Add(place.SourceLine > 0 ? place.SourceLine : place.Line, place.Column, place.Cave, false,
        static_cast<int>(w.notice), std::string(NoticeId(w.notice)), text);
  }
}

void CheckSink::ReportNotice(NoticeCode code, const MessagePlace& place, std::string_view text) {
  Add(place.Line, place.Column, place.Cave, false, static_cast<int>(code),
      std::string(NoticeId(code)), text);
}

void CheckSink::AddError(const Fault& fault) {
  std::string text(ErrorText(fault.Code));
  const std::string detail =
      !fault.Place.FaultReason.empty() ? fault.Place.FaultReason : fault.What;
  if (!detail.empty()) text += " (" + detail + ")";
  const int64_t line = fault.Place.FaultReason.empty() ? fault.Place.Line : 1;
  Add(line, 0, fault.Place.Cave, true, kNoticeCount + Number(fault.Code),
      "error-" + std::to_string(Number(fault.Code)), text);
}

std::vector<Finding> CheckSink::Findings() const {
  std::vector<Finding> sorted = findings_;
  if (!in_order_) std::stable_sort(sorted.begin(), sorted.end(), Before);
  return sorted;
}

std::vector<Finding> CheckSink::TakeFindings() {
  if (!in_order_) std::stable_sort(findings_.begin(), findings_.end(), Before);
  in_order_ = true;
  found_.clear();
  return std::move(findings_);
}

namespace {

// The bytes of its line before a finding's column, as the reader gave it.
size_t ByteBefore(const Finding& finding) {
  return finding.Column > 0 ? static_cast<size_t>(finding.Column - 1) : 0;
}

// Counts the characters from text[byte] on until byte reaches wanted (or passes it, inside the
// last character), moving byte along. A run of ASCII, a character a byte, is passed over eight
// bytes at a time, as a line of megabytes is mostly.
int32_t CountCharacters(std::string_view text, size_t& byte, size_t wanted) {
  int32_t characters = 0;
  while (byte < wanted) {
    uint64_t eight = 0;
    if (wanted - byte >= sizeof eight) {
      std::memcpy(&eight, text.data() + byte, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        byte += sizeof eight;
        characters += sizeof eight;
        continue;
      }
    }
    byte += CharacterLength(text, byte);
    ++characters;
  }
  return characters;
}

}  // namespace

void PlaceFindings(std::vector<Finding>& findings, LineReader& source) {
  std::string line;
  size_t next = 0;
  try {
    while (next < findings.size() && source.IsOpen() && !source.AtEnd()) {
      if (source.LineNumber() + 1 < findings[next].Line) {
        source.SkipLine();
        continue;
      }
      // Of a long line only the part up to the last finding's column and the window after it
      // is kept: every character looked at lies whole within it.
      const int64_t coming = source.LineNumber() + 1;
      size_t farthest = 0;
      for (size_t k = next; k < findings.size() && findings[k].Line <= coming; ++k) {
        if (findings[k].Line == coming) farthest = std::max(farthest, ByteBefore(findings[k]));
      }
      const size_t length = source.ReadLineStart(line, farthest + 4 * kShownSource + 8);
      const int64_t number = source.LineNumber();
      // The findings of this line, by byte column: the characters before each are counted on
      // from the one before.
      size_t byte = 0;
      int32_t characters = 0;
      for (; next < findings.size() && findings[next].Line <= number; ++next) {
        Finding& finding = findings[next];
        if (finding.Line != number) continue;
        const size_t wanted = std::min(ByteBefore(finding), length);
        characters += CountCharacters(line, byte, wanted);
        finding.Column = characters + 1;
        // A window of the line around the column, so a line of megabytes shows a few words.
        size_t first = byte;
        size_t back = 0;
        while (first > 0 && back < kShownSource / 2) {
          --first;
          while (first > 0 && (static_cast<unsigned char>(line[first]) & 0xC0) == 0x80) --first;
          ++back;
        }
        size_t last = byte;
        for (size_t ahead = 0; last < line.size() && ahead < kShownSource / 2; ++ahead) {
          last += CharacterLength(line, last);
        }
        finding.Source = (first > 0 ? "..." : "") + line.substr(first, last - first) +
                         (last < length ? "..." : "");
        finding.SourceColumn = static_cast<int32_t>(back) + (first > 0 ? 3 : 0) + 1;
      }
    }
  } catch (const std::bad_alloc&) {
    // A line too long to hold again: the findings keep their lines, without their text.
  }
  for (Finding& finding : findings) {
    if (finding.Column < 1) finding.Column = 1;
  }
}

std::string FindingLines(const std::string& name, const Finding& finding) {
  std::string lines = Escaped(name) + ":" + std::to_string(finding.Line) + ":" +
                      std::to_string(std::max(finding.Column, 1)) +
                      (finding.Error ? ": error: " : ": warning: ") + Escaped(finding.Text) + " [" +
                      finding.Id + "]\n";
  if (finding.SourceColumn < 1) return lines;
  const int32_t caret = finding.SourceColumn;
  const std::string_view source = finding.Source;
  // The caret stands under the column as the line is shown, escapes and all.
  size_t shown_before = 0;
  int32_t characters = 1;
  for (size_t at = 0; at < source.size() && characters < caret; ++characters) {
    const size_t length = CharacterLength(source, at);
    const size_t escaped = Escaped(source.substr(at, length)).size();
    shown_before += escaped > length ? escaped : 1;
    at += length;
  }
  const std::string number = std::to_string(finding.Line);
  const size_t width = std::max<size_t>(5, number.size());
  lines += std::string(width - number.size(), ' ') + number + " | " + Escaped(source) + "\n";
  lines += std::string(width, ' ') + " | " + std::string(shown_before, ' ') + "^\n";
  return lines;
}

namespace {

// What the arguments of a check ask for.
struct CheckRequest {
  std::set<std::string> Ignored;
  bool Sarif = false;
  std::vector<std::string> Names;
};

// Reads the arguments into request; the text of the mistake when they are wrong.
std::string ReadCheckRequest(const std::vector<std::string>& arguments, CheckRequest& request) {
  size_t at = 0;
  for (; at < arguments.size(); ++at) {
    const std::string& option = arguments[at];
    if (option == "--ignore") {
      if (at + 1 == arguments.size()) return "--ignore needs a list of IDs";
      const std::string& list = arguments[++at];
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string id = list.substr(start, comma - start);
        bool known = false;
        for (int code = 0; code < kNoticeCount; ++code) {
          known = known || NoticeId(static_cast<NoticeCode>(code)) == id;
        }
        if (!known) return "--ignore: \"" + Escaped(id) + "\" is no ID of a finding";
        request.Ignored.insert(id);
        start = comma + 1;
      }
    } else if (option == "--check-format") {
      if (at + 1 == arguments.size()) return "--check-format needs text or sarif";
      const std::string& format = arguments[++at];
      if (format != "text" && format != "sarif") {
        return "--check-format: \"" + Escaped(format) + "\" is neither text nor sarif";
      }
      request.Sarif = format == "sarif";
    } else {
      break;
    }
  }
  request.Names.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
  if (request.Names.empty()) return "no cave file named";
  return {};
}

// Checks one file: its findings, the ignored kinds left out, in order, their lines read back.
std::vector<Finding> CheckFile(const FoundCaveFile& file, const SettingsRecord& settings,
                               const std::set<std::string>& ignored, size_t& not_shown) {
  const std::string& name = file.Name;
  CheckSink sink;
  try {
    // An entry that is no regular file is never opened, as in a collection.
    if (!file.Refusal.empty()) {
      Raise(ErrorCode::kInputFileNotFound, FileFaultPlace(name, file.Refusal));
    }
    CaveFileReader reader(settings, sink);
    reader.ReadCaveFile(name);
  } catch (const Fault& fault) {
    sink.AddError(fault);
  } catch (const std::bad_alloc&) {
    sink.AddError(Fault{ErrorCode::kOutOfMemory, std::string(kOutOfMemoryWhat), {}, {}});
  }
  std::vector<Finding> findings = sink.TakeFindings();
  if (!ignored.empty()) {
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [&](const Finding& f) { return ignored.count(f.Id) > 0; }),
                   findings.end());
  }
  // An error is shown whatever comes before it.
  not_shown = findings.size() > kShownFindings ? findings.size() - kShownFindings : 0;
  if (not_shown > 0) {
    auto error =
        std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.Error; });
    Finding kept_error;
    const bool has_error =
        error != findings.end() && static_cast<size_t>(error - findings.begin()) >= kShownFindings;
    if (has_error) kept_error = *error;
    findings.resize(kShownFindings - (has_error ? 1 : 0));
    if (has_error) findings.push_back(kept_error);
  }
  bool opened = true;
  for (const Finding& f : findings) {
    opened = opened && !(f.Error && (f.Id == "error-5" || f.Id == "error-42"));
  }
  if (!findings.empty() && opened) {
    LineReader source;
    if (source.Open(name)) PlaceFindings(findings, source);
  }
  for (Finding& f : findings) {
    if (f.Column < 1) f.Column = 1;
  }
  return findings;
}

}  // namespace

std::vector<Finding> CheckCaveFile(const std::string& name) {
  size_t not_shown = 0;
  return CheckFile({name, {}}, SettingsRecord(), {}, not_shown);
}

int CheckCaveFiles(const std::vector<std::string>& arguments, Console& console) {
  CheckRequest request;
  const std::string mistake = ReadCheckRequest(arguments, request);
  if (!mistake.empty()) {
    if (!arguments.empty()) console.WriteLine("cavalith --check: " + mistake);
    console.Write(kCheckUsage);
    return 2;
  }
  // The files as a collection takes them: a folder gives those of its whole tree.
  const CaveFileSearch search = FindCaveFiles(request.Names);
  const SettingsRecord settings;  // the defaults: the check needs no resource file
  int64_t warnings = 0;
  int64_t errors = 0;
  SarifLog sarif;
  for (const std::string& folder : search.Empty) {
    const std::string text = "No cave file (.bd) in " + folder + ".";
    if (request.Sarif) {
      sarif.Add(folder, "error-5", true, text, 1, 1);
    } else {
      console.WriteLine(Escaped(text));
    }
    ++errors;
  }
  for (const FoundCaveFile& file : search.Files) {
    const std::string& name = file.Name;
    size_t not_shown = 0;
    const std::vector<Finding> findings = CheckFile(file, settings, request.Ignored, not_shown);
    for (const Finding& finding : findings) {
      (finding.Error ? errors : warnings) += 1;
      if (request.Sarif) {
        sarif.Add(name, finding.Id, finding.Error, finding.Text, finding.Line, finding.Column);
      } else {
        console.Write(FindingLines(name, finding));
      }
    }
    warnings += static_cast<int64_t>(not_shown);
    if (not_shown > 0 && !request.Sarif) {
      console.WriteLine(
          Escaped(name) + ": " +
          Counted(static_cast<int64_t>(not_shown), "further finding", "further findings") +
          " not shown");
    }
  }
  if (request.Sarif) {
    console.Write(sarif.Text());
  } else {
    console.WriteLine(
        "Checked " + Counted(static_cast<int64_t>(search.Files.size()), "file", "files") + ": " +
        Counted(warnings, "warning", "warnings") + ", " + Counted(errors, "error", "errors") + ".");
  }
  if (errors > 0) return 2;
  return warnings > 0 ? 1 : 0;
}

}  // namespace cavalith
