// The console: what the run writes for the user to read, and the lines it reads back (the typed
// name and the waits for ENTER).
#ifndef CAVALITH_BASE_CONSOLE_H_
#define CAVALITH_BASE_CONSOLE_H_

#include <string>
#include <string_view>

namespace cavalith {

class Console {
 public:
  virtual ~Console() = default;
  // Writes text as it stands; what is written is shown at once (flushed).
  virtual void Write(std::string_view text) = 0;
  // Writes text and a line end.
  virtual void WriteLine(std::string_view text) = 0;
  // Reads one line into line, without its line end (a CR right before the LF is dropped; a CR
  // at the very end of the input, with no LF after it, is kept). False, with line empty, when
  // the input had already ended.
  virtual bool ReadLine(std::string& line) = 0;
  // Reads up to the next line end and keeps nothing, needing no memory: the wait of a run that
  // has none left.
  virtual void SkipLine() {
    std::string discarded;
    ReadLine(discarded);
  }
};

// The process's own standard output and input. There is one of each per process: every console
// of the program that shows its text to the user writes through this one.
class StandardConsole : public Console {
 public:
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  bool ReadLine(std::string& line) override;
  void SkipLine() override;
};

// A console held in memory: what is written is gathered in Text, and the lines read come from
// the input it was given. For work whose output is shown later, or read by a test.
class BufferConsole : public Console {
 public:
  explicit BufferConsole(std::string input = {}) : input_(std::move(input)) {}
  void Write(std::string_view text) override { Text.append(text); }
  void WriteLine(std::string_view text) override {
    Text.append(text);
    Text.push_back('\n');
  }
  bool ReadLine(std::string& line) override;

  std::string Text;

 private:
  std::string input_;
  size_t position_ = 0;
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_CONSOLE_H_
