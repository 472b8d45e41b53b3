// Fuzz target: the check of a cave file (`cavalith --check`), the reader with the check's own
// sink, which wants the reader's notices. Every finding must hold to what the check promises its
// reader: a line within the file, a column within the line (or none), a known identifier (a
// notice's, or "error-N" of an error that has a text), and lines as the check writes them (the
// finding, the source line and its caret) of valid UTF-8 without a control character, so that
// a terminal shows each as it is and an editor can jump to it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_files.h"
#include "driver/cave_check.h"
#include "fuzz/fuzz_support.h"

namespace {

using cavalith_fuzz::Fail;

// The checks below are not instrumented for coverage: their loops over every byte would cost
// more than the reading of most inputs, and they steer nothing of the program.

// The length in bytes of each line of text as the reader counts them: each line feed ends one,
// the carriage return before it and the UTF-8 mark at the file's start no part of it, a last
// line without a line feed counts too, and a file with nothing in it has its line 1, empty.
[[gnu::noinline]] __attribute__((no_sanitize("coverage"))) std::vector<size_t> LineLengths(
    std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<size_t> lengths;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    size_t length = end - start;
    if (!last && length > 0 && text[end - 1] == '\r') --length;
    lengths.push_back(length);
    start = end + 1;
  }
  if (lengths.empty()) lengths.push_back(0);
  return lengths;
}

// True for the identifier of a notice, or "error-N" of an error with a text.
[[gnu::noinline]] __attribute__((no_sanitize("coverage"))) bool IsKnownId(const std::string& id) {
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

// True when text is valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) and
// holds no control character (U+0000 to U+001F, U+007F to U+009F), a tab included.
[[gnu::noinline]] __attribute__((no_sanitize("coverage"))) bool IsCleanUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char first = byte(i);
    if (first < 0x80) {
      if (first < 0x20 || first == 0x7F) return false;
      ++i;
      continue;
    }
    size_t length;
    uint32_t code;
    if (first >= 0xC2 && first <= 0xDF) {
      length = 2;
      code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
      length = 3;
      code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
      length = 4;
      code = first & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code <= 0x9F) return false;  // U+0080 to U+009F, the second set of control characters
    i += length;
  }
  return true;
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
  std::vector<Finding> findings = sink.TakeFindings();
  const std::vector<size_t> lengths = LineLengths(text);
  const int64_t lines = static_cast<int64_t>(lengths.size());
  for (const Finding& finding : findings) {
    if (finding.Line < 1 || finding.Line > lines) Fail("a finding's line outside the file");
    // The reader's column, in bytes: at most just past the line's last byte.
    const size_t length = lengths[static_cast<size_t>(finding.Line - 1)];
    if (finding.Column < 0 || static_cast<size_t>(finding.Column) > length + 1) {
      Fail("a finding's column outside its line");
    }
    if (!IsKnownId(finding.Id)) Fail("a finding with an unknown identifier");
  }
  // The lines the check writes, its source lines read back as it reads them: those of the first
  // findings and of the last (an error ends the reading), as an input of hundreds of findings
  // of one kind would otherwise cost more than its reading.
  constexpr size_t kWrittenFindings = 16;
  if (findings.size() > kWrittenFindings) {
    findings.erase(findings.begin() + kWrittenFindings - 1, findings.end() - 1);
  }
  LineReader source;
  source.OpenText(text, "game.bd");
  PlaceFindings(findings, source);
  for (const Finding& finding : findings) {
    const std::string shown = FindingLines("game.bd", finding);
    size_t start = 0;
    while (start < shown.size()) {
      const size_t end = shown.find('\n', start);
      if (end == std::string::npos) Fail("a finding's lines without their line end");
      if (!IsCleanUtf8(std::string_view(shown).substr(start, end - start))) {
        Fail("a line of a finding is no clean UTF-8 line");
      }
      start = end + 1;
    }
  }
  return 0;
}
