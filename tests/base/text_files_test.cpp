// Text input: the line rule, the end-of-file behaviour and the opening of files.
#include "base/text_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "report/fault.h"
#include "settings/item_graphics.h"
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

// The line count after each read: the read after a final LF and an empty file's read stay on
// the last line.
TEST_F(TextFilesTest, LineNumbers) {
  const struct {
    std::string text;
    std::vector<int64_t> numbers;
  } cases[] = {
      {"", {1}},
      {"a", {1}},
      {"a\n", {1, 1}},
      {"a\nb", {1, 2}},
      {"a\r\nb\r\n", {1, 2, 2}},
      {"a\rb\r", {1}},
      {"a\n\n", {1, 2, 2}},
      {"\n\n\n", {1, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    WriteFile("t.txt", c.text);
    LineReader file;
    LineReader memory;
    ASSERT_TRUE(file.Open("t.txt"));
    memory.OpenText(c.text);
    for (LineReader* reader : {&file, &memory}) {
      EXPECT_EQ(reader->LineNumber(), 0) << c.text;
      std::vector<int64_t> numbers;
      std::string line;
      do {
        reader->ReadLine(line);
        numbers.push_back(reader->LineNumber());
      } while (!reader->AtEnd());
      EXPECT_EQ(numbers, c.numbers) << c.text;
    }
  }
}

TEST_F(TextFilesTest, LinesAcrossReadChunks) {
  // Lines longer than the reader's buffer and line ends right at its edges, the last line long
  // and without a line end. A regular file is scanned ahead for a long line's end, a pipe is not:
  // both must give the same lines.
  std::string text;
  std::vector<std::string> expected;
  for (size_t length : {65535u, 65536u, 1u, 200000u, 0u, 3u, 131072u}) {
    std::string line(length, 'q');
    if (length > 2) line[length / 2] = '\r';
    expected.push_back(line);
    text += line + "\r\n";
  }
  const std::string last(70000, 'z');
  expected.push_back(last + "\r");  // a last CR with no LF after it stays
  text += last + "\r";
  WriteFile("long.txt", text);
  LineReader file;
  ASSERT_TRUE(file.Open("long.txt"));
  EXPECT_EQ(Lines(file), expected);
  EXPECT_EQ(file.LineNumber(), 8);  // eight lines, each counted once however long

#ifndef _WIN32  // no named pipes to make there
  ASSERT_EQ(mkfifo("long.pipe", 0600), 0);
  std::thread writer([&text] {
    std::FILE* pipe = std::fopen("long.pipe", "wb");
    if (pipe == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), pipe);
    std::fclose(pipe);
  });
  LineReader pipe;
  const bool opened = pipe.Open("long.pipe");
  const std::vector<std::string> lines = opened ? Lines(pipe) : std::vector<std::string>();
  pipe.Close();
  writer.join();
  ASSERT_TRUE(opened);
  EXPECT_EQ(lines, expected);
#endif
}

TEST_F(TextFilesTest, TheStartOfALineIsTheStartOfTheWholeLine) {
  // Reading only the start of each line gives the start of the line ReadLine gives, the whole
  // line's length and the same line count, however the line ends and wherever the cut falls:
  // before a last CR, on it, past it, and past the reader's buffer.
  using std::string_literals::operator""s;
  const std::string across = std::string(70000, 'q') + "\r\n" + std::string(65536, 'z');
  const std::string texts[] = {"",       "a",       "a\n",  "a\r\nb\r\n", "a\r",
                               "ab\r\n", "a\r\r\n", "\n\n", "x\0y\r\n"s,  across};
  for (const std::string& text : texts) {
    for (const size_t keep : {0u, 1u, 2u, 3u, 65536u, 70001u, 100000u}) {
      LineReader whole;
      LineReader start;
      whole.OpenText(text);
      WriteFile("t.txt", text);
      ASSERT_TRUE(start.Open("t.txt"));
      std::string line;
      std::string part;
      do {
        whole.ReadLine(line);
        EXPECT_EQ(start.ReadLineStart(part, keep), line.size()) << text.size() << " " << keep;
        EXPECT_EQ(part, line.substr(0, keep)) << text.size() << " " << keep;
        EXPECT_EQ(start.LineNumber(), whole.LineNumber());
        EXPECT_EQ(start.AtEnd(), whole.AtEnd());
      } while (!whole.AtEnd() && !start.AtEnd());
    }
  }
}

TEST_F(TextFilesTest, NamesThatCannotBeOpened) {
  using std::string_literals::operator""s;
  WriteFile("game", "x");
  std::filesystem::create_directory("folder.bd");
  LineReader reader;
  // Each failure keeps the name and the system's reason, for the error that follows.
  const struct {
    std::string name;
    const char* reason;
    bool missing;
  } cases[] = {
      {"missing.bd", "No such file or directory", true},
      {"folder.bd", "Is a directory", false},
      {"game\0.bd"s, "Invalid argument", false},  // never the name cut short at the NUL
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(reader.Open(c.name));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Name(), c.name);
    EXPECT_EQ(FailureReason(reader.failure()), c.reason);
    EXPECT_EQ(reader.Missing(), c.missing);
    EXPECT_EQ(reader.Utf16Mark(), "");
  }
  EXPECT_TRUE(reader.Open("game"));
  EXPECT_FALSE(reader.failure());
  EXPECT_FALSE(reader.Missing());
}

// A UTF-8 byte-order mark at the very start is passed over and counts for no line; anywhere
// else, or cut short, it is bytes of the text.
TEST_F(TextFilesTest, AUtf8MarkAtTheStartIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string text;
    std::vector<std::string> lines;
    int64_t last_line;  // the count after the last read: the mark adds no line
  } cases[] = {
      {mark, {""}, 1},
      {mark + "[BDCFF]\n[game]", {"[BDCFF]", "[game]"}, 2},
      {mark + "a\r\nb\r\n", {"a", "b", ""}, 2},  // CRLF after a mark
      {mark + "\r\n", {"", ""}, 1},
      {mark + mark + "a", {mark + "a"}, 1},  // only the one mark
      {"a\n" + mark + "b", {"a", mark + "b"}, 2},
      {"\xEF\xBB"
       "a",
       {"\xEF\xBB"
        "a"},
       1},  // no whole mark
      {"\xEF\xBB", {"\xEF\xBB"}, 1},
      {"\xBB\xBF"
       "a",
       {"\xBB\xBF"
        "a"},
       1},
  };
  for (const auto& c : cases) {
    WriteFile("t.txt", c.text);
    LineReader file;
    ASSERT_TRUE(file.Open("t.txt"));
    LineReader memory;
    memory.OpenText(c.text, "m.txt");
    for (LineReader* reader : {&file, &memory}) {
      EXPECT_EQ(Lines(*reader), c.lines) << reader->Name() << " " << c.text;
      EXPECT_EQ(reader->LineNumber(), c.last_line) << reader->Name() << " " << c.text;
    }
  }
}

// A file that starts with a UTF-16 mark cannot be read as lines of bytes: it is refused, with
// the mark named, and a reader of it ends the run with error 42, whose detail line names the
// file and its mark.
TEST_F(TextFilesTest, AUtf16FileIsRefusedAndIsError42) {
  const struct {
    std::string text;
    std::string mark;
  } cases[] = {
      {std::string("\xFF\xFE[\0B\0", 6), "FF FE"},
      {std::string("\xFE\xFF\0[\0B", 6), "FE FF"},
      {"\xFF\xFE", "FF FE"},
      {std::string("\xFF\xFE\0\0", 4), "FF FE"},
  };
  SetDetails(true);
  for (const auto& c : cases) {
    WriteFile("u.txt", c.text);
    const std::string reason = "starts with the UTF-16 byte-order mark " + c.mark;
    LineReader reader;
    EXPECT_FALSE(reader.Open("u.txt"));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Utf16Mark(), c.mark);
    EXPECT_EQ(FailureReason(reader.failure()), reason);
    EXPECT_FALSE(reader.Missing());
    console_.Text.clear();
    report_.ReportError(FaultOf([&] { ReadItemGraphics("u.txt", resources_, report_); }));
    EXPECT_EQ(ConsoleText(), "Error: Text file in UTF-16 found, save it as UTF-8!\nu.txt: " +
                                 reason + "\nPress ENTER to exit.\n");
  }
  // A mark of UTF-16 further on, or the bytes FF or FE alone, are ordinary bytes.
  for (const std::string text : {"a\n\xFF\xFE",
                                 "\xFF"
                                 "a",
                                 "\xFE", "\xFE\xFE"}) {
    WriteFile("u.txt", text);
    LineReader reader;
    EXPECT_TRUE(reader.Open("u.txt")) << text;
    EXPECT_EQ(reader.Utf16Mark(), "") << text;
  }
}

// The reader names the place of a message: the file it read, as it was named, and the line
// last read; text in memory by the name it was given, if any.
TEST_F(TextFilesTest, TheReaderIsThePlaceOfItsMessages) {
  WriteFile("a.txt", "1\n2\n");
  LineReader reader;
  ASSERT_TRUE(reader.Open("a.txt"));
  EXPECT_EQ(LinePlace(reader).File, "a.txt");
  EXPECT_EQ(LinePlace(reader).Line, 0);
  std::string line;
  reader.ReadLine(line);
  reader.ReadLine(line);
  EXPECT_EQ(LinePlace(reader).Line, 2);
  EXPECT_EQ(LinePlace(reader).Cave, 0);
  EXPECT_EQ(LinePlace(reader).FaultReason, "");
  reader.OpenText("x\ny\n", "game.bd");
  reader.ReadLine(line);
  EXPECT_EQ(LinePlace(reader).File, "game.bd");
  EXPECT_EQ(LinePlace(reader).Line, 1);
  reader.OpenText("x\n");
  EXPECT_EQ(LinePlace(reader).File, "");
}

TEST_F(TextFilesTest, InputFromMemoryStandsForItsFileOnly) {
  WriteFile("game.bd", "from the file\n");
  LineReader reader;
  reader.OpenText("from memory\nsecond", "game.bd");
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(Lines(reader), (std::vector<std::string>{"from memory", "second"}));
  EXPECT_EQ(reader.Name(), "game.bd");  // messages name the file it stands for
  reader.OpenText("there", "missing.bd");
  EXPECT_EQ(Lines(reader), std::vector<std::string>{"there"});  // no file needed
  ASSERT_TRUE(reader.Open("game.bd"));
  EXPECT_EQ(Lines(reader), (std::vector<std::string>{"from the file", ""}));
  EXPECT_FALSE(reader.Open("missing.bd"));
}

}  // namespace
}  // namespace cavalith
