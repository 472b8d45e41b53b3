// Text input: the line rule, the end-of-file behaviour and the opening of files.
#include "driver/text_files.h"

#include <unistd.h>

#include <vector>

#include "driver/run_sequence.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

class TextFilesTest : public CavalithTest {
 protected:
  // Every line read up to and including the read that meets the end.
  static std::vector<std::string> Lines(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    do {
      reader.ReadLine(line);
      lines.push_back(line);
    } while (!reader.AtEnd());
    return lines;
  }
};

TEST_F(TextFilesTest, LineRuleAndEndOfFile) {
  using std::string_literals::operator""s;
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},  // after a final LF one more read gives an empty line
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\r", {"a\r"}},  // a last CR with no LF is an ordinary character
      {"a\rb\n", {"a\rb", ""}},
      {"a\r\r\n", {"a\r", ""}},
      {"\n\n", {"", "", ""}},
      {"x\0y\n"s, {"x\0y"s, ""}},
      {"\xff\x80\n", {"\xff\x80", ""}},
  };
  for (const auto& c : cases) {
    WriteFile("t.txt", c.text);
    LineReader file;
    ASSERT_TRUE(file.Open("t.txt"));
    EXPECT_EQ(Lines(file), c.lines) << c.text;
    LineReader memory;
    memory.OpenText(c.text);
    EXPECT_EQ(Lines(memory), c.lines) << c.text;
  }
}

TEST_F(TextFilesTest, LinesAcrossReadChunks) {
  // Lines longer than the reader's buffer and line ends right at its edges.
  std::string text;
  std::vector<std::string> expected;
  for (size_t length : {65535u, 65536u, 1u, 200000u, 0u, 3u}) {
    std::string line(length, 'q');
    if (length > 2) line[length / 2] = '\r';
    expected.push_back(line);
    text += line + "\r\n";
  }
  expected.push_back("");
  WriteFile("long.txt", text);
  LineReader file;
  ASSERT_TRUE(file.Open("long.txt"));
  EXPECT_EQ(Lines(file), expected);
}

TEST_F(TextFilesTest, NamesThatCannotBeOpened) {
  using std::string_literals::operator""s;
  WriteFile("game", "x");
  std::filesystem::create_directory("folder.bd");
  LineReader reader;
  EXPECT_FALSE(reader.Open("missing.bd"));
  EXPECT_FALSE(reader.Open("folder.bd"));
  EXPECT_FALSE(reader.Open("game\0.bd"s));  // never the name cut short at the NUL
  EXPECT_TRUE(reader.Open("game"));
}

}  // namespace
}  // namespace cavalith
