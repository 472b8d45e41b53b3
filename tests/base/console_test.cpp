// The console's input: the lines read back, with the CR rule of files, from memory and from the
// process's standard input.
#include "base/console.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace cavalith {
namespace {

using std::string_literals::operator""s;

class ConsoleTest : public CavalithTest {
 protected:
  // Runs read with the process's standard input taken from a file that holds input; false when
  // standard input cannot be redirected here (Windows).
  bool WithStandardInput(const std::string& input, const std::function<void()>& read) {
#ifdef _WIN32
    (void)input;
    (void)read;
    return false;
#else
    WriteFile("input.txt", input);
    const int saved = dup(0);
    const int file = open("input.txt", O_RDONLY);
    if (saved < 0 || file < 0) return false;
    dup2(file, 0);
    close(file);
    std::clearerr(stdin);
    read();
    dup2(saved, 0);
    close(saved);
    std::clearerr(stdin);
    return true;
#endif
  }

  // Every line a console gives until its input ends, and the line left after the failed read.
  static std::vector<std::string> Lines(Console& console) {
    std::vector<std::string> lines;
    std::string line = "not cleared";
    while (console.ReadLine(line)) lines.push_back(line);
    lines.push_back("end:" + line);
    return lines;
  }
};

// Only a CR directly before a LF belongs to the line end; at the very end of the input, with no
// LF after it, it is part of the line, as in files.
TEST_F(ConsoleTest, ReadLineDropsTheCrBeforeLfAndKeepsOneAtTheEnd) {
  const struct {
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\rc\n\0x\n"s, {"a", "b\rc", "\0x"s, "end:"}},
      {"game.bd\r", {"game.bd\r", "end:"}},
      {"game.bd\r\r", {"game.bd\r\r", "end:"}},
      {"game.bd\r\r\n", {"game.bd\r", "end:"}},
      {"\r", {"\r", "end:"}},
      {"\r\n", {"", "end:"}},
      {"", {"end:"}},
  };
  for (const auto& c : cases) {
    BufferConsole buffer(c.input);
    EXPECT_EQ(Lines(buffer), c.lines) << c.input;
    std::vector<std::string> standard;
    if (WithStandardInput(c.input, [&] {
          StandardConsole console;
          standard = Lines(console);
        })) {
      EXPECT_EQ(standard, c.lines) << c.input;
    }
  }
}

// The wait of a run without memory reads up to the line end and nothing past it.
TEST_F(ConsoleTest, SkipLineReadsOneLine) {
  const std::string input = "skipped \r\nnext\n";
  BufferConsole buffer(input);
  buffer.SkipLine();
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"next", "end:"}));
  std::vector<std::string> standard;
  if (WithStandardInput(input, [&] {
        StandardConsole console;
        console.SkipLine();
        standard = Lines(console);
      })) {
    EXPECT_EQ(standard, (std::vector<std::string>{"next", "end:"}));
  }
}

}  // namespace
}  // namespace cavalith
