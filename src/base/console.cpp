// The console.
#include "base/console.h"

#include <cstdio>

#include "base/platform.h"

namespace cavalith {

namespace {

// As in files: a CR belongs to the line end only directly before its LF.
void DropCarriageReturn(std::string& line, bool line_feed) {
  if (line_feed && !line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

void StandardConsole::Write(std::string_view text) { WriteStandardOutput(text); }

void StandardConsole::WriteLine(std::string_view text) {
  // Written in place rather than joined to its line end first: a run can write many thousands of
  // warnings, and a copy of each would cost more than the writing.
  WriteStandardOutput(text, true);
}

bool StandardConsole::ReadLine(std::string& line) {
  line.clear();
  bool any = false;
  bool line_feed = false;  // the line ended at a LF, not at the end of the input
  int ch;
  while ((ch = ReadStandardInputByte()) != EOF) {
    any = true;
    if (ch == '\n') {
      line_feed = true;
      break;
    }
    line += static_cast<char>(ch);
  }
  DropCarriageReturn(line, line_feed);
  return any;
}

void StandardConsole::SkipLine() {
  int ch;
  while ((ch = ReadStandardInputByte()) != EOF && ch != '\n') {
  }
}

bool BufferConsole::ReadLine(std::string& line) {
  line.clear();
  if (position_ >= input_.size()) return false;
  size_t end = input_.find('\n', position_);
  const bool line_feed = end != std::string::npos;
  if (!line_feed) end = input_.size();
  line = input_.substr(position_, end - position_);
  position_ = end + 1;
  DropCarriageReturn(line, line_feed);
  return true;
}

}  // namespace cavalith
