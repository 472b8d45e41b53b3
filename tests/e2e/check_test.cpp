// Runs of "cavalith --check": findings on standard output in the form editors read, the exit
// status, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

// A game of one objects cave; "Caves=1" stands on line 5 and the cave's properties from line 10.
std::string Game(const std::string& properties = "", const std::string& line_end = "\n") {
  std::string text =
      "[BDCFF]\n[game]\nName=Check\nLevels=1\nCaves=1\n\n[cave]\nName=A\n"
      "Colors=Black Red White\n" +
      properties +
      "[objects]\nPoint=1 1 DIRT\n[/objects]\n[/cave]\n[/game]\n"
      "[/BDCFF]\n";
  // The conversion runs over the finished text, so line ends inside the properties change too and
  // the file never mixes two forms.
  if (line_end != "\n") {
    std::string converted;
    for (const char ch : text) converted += ch == '\n' ? line_end : std::string(1, ch);
    text = converted;
  }
  return text;
}

// Looks at one level only: a folder such as "sub" counts as one name and what lies in it is not
// seen. The set makes the comparison independent of the order in which the directory is read.
std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(CheckTest, SeveralFilesInTheOrderGivenAndNothingWritten) {
  WorkDir dir;
  dir.Write("clean.bd", Game());
  dir.Write("late.bd", Game("CaveTime=150s\n"));
  dir.Write("sub/odd.bd", Game("Intermission=TRUE\n"));
  // Taken after the inputs are written and before the run, so a difference later can only come
  // from the run.
  const std::set<std::string> before = NamesIn(dir.path());
  // The clean file stands between two with findings: it adds no line of its own but counts among
  // the 4 files. The columns point at the fault, not at the key: "CaveTime=" takes 9 columns and
  // "150" columns 10 to 12, so the "s" is at 13.
  const RunResult r = dir.Run({"--check", "late.bd", "clean.bd", "missing.bd", "sub/odd.bd"});
  EXPECT_EQ(r.status, 2);  // a file could not be opened
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.console,
            "late.bd:10:13: warning: cave 1: CaveTime= \"150s\" is read as 1500: each character "
            "that is no digit counts as the digit 0 [bad-number]\n"
            "   10 | CaveTime=150s\n"
            "      |             ^\n"
            "missing.bd:1:1: error: Input file not found! (No such file or directory) [error-5]\n"
            "sub/odd.bd:10:14: warning: cave 1: \"TRUE\" is read as false: only \"true\", "
            "\"True\", \"false\" and \"False\" are meant [flag-value]\n"
            "   10 | Intermission=TRUE\n"
            "      |              ^\n"
            "Checked 4 files: 2 warnings, 1 error.\n");
  // No log, no picture, no page: the folder is as it was, and no resource file was needed.
  EXPECT_EQ(NamesIn(dir.path()), before);
}

TEST(CheckTest, ExitStatus) {
  const struct {
    const char* what;
    std::string game;
    int status;
  } cases[] = {
      {"no finding", Game(), 0},
      {"warnings only", Game("Intermission=yes\n"), 1},
      {"a fault that ends the reading", Game("CaveTime=150\n").substr(0, 60), 2},
  };
  for (const auto& c : cases) {
    WorkDir dir;
    dir.Write("game.bd", c.game);
    const RunResult r = dir.Run({"--check", "game.bd"});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.console;
  }
  // The option without a file gives the usage, with the same status 2 as an error. The new folder
  // starts empty, so whatever the run left there would show.
  WorkDir dir;
  const RunResult usage = dir.Run({"--check"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.console.substr(0, 24), "Usage: cavalith --check ");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CheckTest, ByteOrderMarkAndCrLfKeepTheLineNumbers) {
  for (const char* form : {"plain", "mark", "crlf", "mark and crlf"}) {
    const std::string name = form;
    // "mark and crlf" holds both words, so the four names cover every combination of the two
    // switches.
    const bool mark = name.find("mark") != std::string::npos;
    const bool crlf = name.find("crlf") != std::string::npos;
    WorkDir dir;
    dir.Write("game.bd",
              (mark ? "\xEF\xBB\xBF" : "") + Game("Intermission=TRUE\n", crlf ? "\r\n" : "\n"));
    const RunResult r = dir.Run({"--check", "game.bd"});
    EXPECT_EQ(r.status, 1) << form;
    EXPECT_EQ(r.console.substr(0, 11), "game.bd:10:") << form << "\n" << r.console;
  }
}

TEST(CheckTest, ExampleGameGivesNoFinding) {
  WorkDir dir;
  dir.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
  const RunResult r = dir.Run({"--check", "crystal_depths.bd"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console, "Checked 1 file: 0 warnings, 0 errors.\n");
}

// Whether text is valid UTF-8 with no control character but the line end.
bool IsCleanUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    // The length follows from the lead byte. 0 marks a byte that can start no character: a
    // continuation byte (80 to BF), C0 and C1, which could only begin overlong forms, and F5
    // upwards, which lies beyond U+10FFFF.
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    // Must come before the loop: it catches a character cut off at the end of the text and keeps
    // at + k within it.
    if (length == 0 || at + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return false;
    }
    // Tab and carriage return are refused as well, so a raw tab copied from an input line fails
    // the check.
    if (length == 1 && ((b < 0x20 && b != '\n') || b == 0x7F)) return false;
    // C2 80 to C2 9F encode U+0080 to U+009F, control characters that are well-formed UTF-8 and so
    // pass the tests above.
    if (length == 2 && b == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return false;
    at += length;
  }
  return true;
}

TEST(CheckTest, RawBytesAndControlCharactersAreShownEscaped) {
  WorkDir dir;
  // C3 announces a two-byte character, but a tab follows, so the input is not valid UTF-8 and
  // would fail IsCleanUtf8 if echoed raw.
  dir.Write("game.bd", Game("Colors=Black Re\xC3\td\x01 White\n"));
  const RunResult r = dir.Run({"--check", "game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(IsCleanUtf8(r.console)) << r.console;
  // The doubled backslashes stand for single ones in the output: the byte C3 is expected as the
  // four characters \xC3.
  EXPECT_NE(r.console.find("\"Re\\xC3\\td\\x01\" is no colour name"), std::string::npos)
      << r.console;
  // The caret stands under the name's first character, escapes and all.
  EXPECT_NE(r.console.find("   10 | Colors=Black Re\\xC3\\td\\x01 White\n"
                           "      |              ^\n"),
            std::string::npos)
      << r.console;
}

TEST(CheckTest, AFolderGivesTheCaveFilesOfItsTreeAndIgnoredKindsAreLeftOut) {
  WorkDir dir;
  dir.Write("caves/a.bd", Game());
  dir.Write("caves/deep/b.bd", Game("Intermission=TRUE\n"));
  dir.Write("caves/deep/c.bd", Game("CaveTime=1x\n"));
  dir.Write("caves/notes.txt", "not a cave file");
  const RunResult all = dir.Run({"--check", "caves"});
  EXPECT_EQ(all.status, 1);
  EXPECT_NE(all.console.find("caves/deep/b.bd:10:14: warning:"), std::string::npos) << all.console;
  EXPECT_NE(all.console.find("caves/deep/c.bd:10:11: warning:"), std::string::npos) << all.console;
  EXPECT_NE(all.console.find("Checked 3 files: 2 warnings, 0 errors.\n"), std::string::npos)
      << all.console;
  // Ignored kinds vanish from the counts and the exit status too, not just from the lines shown;
  // the files still count as checked.
  const RunResult ignored = dir.Run({"--check", "--ignore", "flag-value,bad-number", "caves"});
  EXPECT_EQ(ignored.status, 0) << ignored.console;
  EXPECT_EQ(ignored.console, "Checked 3 files: 0 warnings, 0 errors.\n");
  // One letter short of a real ID: a misspelt kind ends with status 2 instead of being passed
  // over, which would leave the user believing it was ignored.
  const RunResult wrong = dir.Run({"--check", "--ignore", "flag-valu", "caves"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.console.substr(0, 55),
            "cavalith --check: --ignore: \"flag-valu\" is no ID of a f");
  // A folder with no cave file is an error although 0 files were checked, so a mistyped folder
  // does not pass as a success.
  dir.Write("empty/readme.txt", "nothing");
  const RunResult empty = dir.Run({"--check", "empty"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.console, "No cave file (.bd) in empty.\nChecked 0 files: 0 warnings, 1 error.\n");
}

TEST(CheckTest, AtMost200FindingsOfAFileAreShown) {
  WorkDir dir;
  std::string commands;
  for (int i = 0; i < 250; ++i) commands += "Point=1 1 NOSUCH" + std::to_string(i) + "\n";
  std::string game = Game();
  // Inserted before the one valid point, so the commands fall inside the "[objects]" block.
  game.insert(game.find("Point=1 1 DIRT"), commands);
  dir.Write("many.bd", game);
  const RunResult r = dir.Run({"--check", "many.bd"});
  EXPECT_EQ(r.status, 1);
  size_t shown = 0;
  // Counts the findings by their ID. Searching on from at + 1 leaves the match just counted
  // behind.
  for (size_t at = r.console.find("[unknown-item]"); at != std::string::npos;
       at = r.console.find("[unknown-item]", at + 1)) {
    ++shown;
  }
  EXPECT_EQ(shown, 200u);
  // The limit applies to the display only: 250 - 200 = 50 are announced as left out, while the
  // summary still counts all 250.
  EXPECT_NE(r.console.find("many.bd: 50 further findings not shown\n"
                           "Checked 1 file: 250 warnings, 0 errors.\n"),
            std::string::npos)
      << r.console.substr(r.console.size() - 300);
}

TEST(CheckTest, BadInputEndsWithItsErrorNeverACrash) {
  // The rows with zero bytes give their length (14 and 18), since a string built from a plain
  // literal ends at the first zero; the binary row would otherwise be empty and repeat the first.
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "[error-7]"},
      {"binary",
       std::string("\x00\x01\xFF\xFE\x89PNG\r\n\x1A\n\x00\x00", 14) + std::string(5000, '\0'),
       "[error-7]"},
      {"UTF-16", std::string("\xFF\xFE[\0B\0D\0C\0F\0F\0]\0\n\0", 18), "[error-42]"},
      {"50 MB of one line", "[BDCFF]\n[game]\nName=" + std::string(50'000'000, 'x') + "\n",
       "[error-10]"},
  };
  for (const auto& c : cases) {
    WorkDir dir;
    dir.Write("bad.bd", c.bytes);
    const RunResult r = dir.Run({"--check", "bad.bd"});
    EXPECT_EQ(r.status, 2) << c.what << "\n" << r.console.substr(0, 400);
    // Status and signal are checked apart, so that a process killed by a signal is told from one
    // that ended with an error.
    EXPECT_EQ(r.signal, 0) << c.what;
    EXPECT_NE(r.console.find(c.error), std::string::npos) << c.what << "\n"
                                                          << r.console.substr(0, 400);
    EXPECT_TRUE(IsCleanUtf8(r.console)) << c.what;
    EXPECT_LT(r.console.size(), 2000u) << c.what;  // a window of the long line, not all of it
  }
}

// The lines of the first example block of a document of the source that holds marker.
std::string ExampleHolding(const std::string& document, const std::string& marker) {
  std::ifstream in(SourceDir() / document, std::ios::binary);
  // The parentheses around the first iterator are needed: without them the line would declare a
  // function. A document that cannot be opened gives an empty text and so the result "".
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  // Finds the nearest fence before the marker that ends its line at once; begin + 4 skips the
  // three backquotes and the line end. The line end before the closing fence stays in the result,
  // as it does in console output.
  const size_t begin = text.rfind("```\n", at);
  const size_t end = text.find("```", at);
  if (begin == std::string::npos || end == std::string::npos) return "";
  return text.substr(begin + 4, end - begin - 4);
}

TEST(CheckTest, TheGuidesExamplesAreWhatACheckPrints) {
  // "Colors=" on line 9 with an unknown name; "Cave=16" on line 5 and "CaveTime=150s" on line
  // 31, in cave 2.
  std::string colours = Game();
  // The swap keeps the length, so no column after it moves.
  colours.replace(colours.find("Red"), 3, "Rde");
  std::string two =
      "[BDCFF]\n[game]\nName=Check\nLevels=1\nCave=16\nCaves=2\n\n"
      "[cave]\nName=A\nColors=Black Red White\n[objects]\n";
  for (int i = 0; i < 13; ++i) two += "Point=1 1 DIRT\n";
  two +=
      "[/objects]\n[/cave]\n[cave]\nName=B\nColors=Black Red White\nCaveDelay=10\n"
      "CaveTime=150s\n[objects]\n[/objects]\n[/cave]\n[/game]\n[/BDCFF]\n";
  const struct {
    const char* document;
    const char* marker;
    std::string game;
  } cases[] = {
      {"docs/checks.md", "[unknown-color]", colours},
      {"docs/README.md", "[ignored-key]", two},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const std::string example = ExampleHolding(c.document, c.marker);
    // Stops here when the marker or its fences are not found, rather than comparing the console
    // with nothing.
    ASSERT_NE(example, "");
    WorkDir dir;
    dir.Write("game.bd", c.game);
    // The whole console is compared, so the file name, line numbers, carets and summary in the
    // guide must all match.
    EXPECT_EQ(dir.Run({"--check", "game.bd"}).console, example);
  }
}

TEST(CheckTest, AFileNamedLikeTheOptionIsConverted) {
  WorkDir dir;
  // Unlike a check, a conversion needs the resource files.
  dir.CopyResources();
  dir.CopyFromSource("examples/crystal_depths.bd", "--check");
  // The same arguments as the usage case in ExitStatus; only the file of that name in the folder
  // makes them mean a conversion.
  const RunResult r = dir.Run({"--check"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(dir.Exists("--check.html"));
}

}  // namespace
}  // namespace cavalith_e2e
