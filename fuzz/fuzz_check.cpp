// Fuzz target: the check of a cave file (`cavalith --check`), the reader with the check's own
// sink, which wants the reader's notices. Every finding must hold to what the check promises its
// reader: a line within the file and a known identifier (a notice's, or "error-N" of an error
// that has a text).
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/cave_check.h"
#include "fuzz/fuzz_support.h"

namespace {

using cavalith_fuzz::Fail;

// The lines of text as the reader counts them: each line feed ends one, a last line without one
// counts too, and a file with nothing in it has its line 1.
int64_t LineCount(std::string_view text) {
  int64_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines < 1 ? 1 : lines;
}

// True for the identifier of a notice, or "error-N" of an error with a text.
bool IsKnownId(const std::string& id) {
  for (int code = 0; code < cavalith::kNoticeCount; ++code) {
    if (cavalith::NoticeId(static_cast<cavalith::NoticeCode>(code)) == id) return true;
  }
  const std::string_view error = "error-";
  if (id.size() <= error.size() || id.size() > error.size() + 3 || id.rfind(error, 0) != 0) {
    return false;
  }
  int number = 0;
  for (size_t i = error.size(); i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9' || (i == error.size() && id[i] == '0' && id.size() > i + 1)) {
      return false;
    }
    number = number * 10 + (id[i] - '0');
  }
  return !cavalith::ErrorText(static_cast<cavalith::ErrorCode>(number)).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  static const SettingsRecord settings;  // the check reads with the defaults
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckSink sink;
  // The game of the input before is read into again, as in the other reader targets.
  CaveFileReader reader(settings, sink, std::move(cavalith_fuzz::KeptGame()));
  try {
    cavalith_fuzz::KeepGame(reader.ReadCaveText(text, "game.bd"));
  } catch (const Fault& fault) {
    sink.AddError(fault);
    cavalith_fuzz::KeepGame(reader.TakeGame());
  }
  const int64_t lines = LineCount(text);
  for (const Finding& finding : sink.Findings()) {
    if (finding.Line < 1 || finding.Line > lines) Fail("a finding's line outside the file");
    if (!IsKnownId(finding.Id)) Fail("a finding with an unknown identifier");
  }
  return 0;
}
