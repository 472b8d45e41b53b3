// Run sequence: the base name, the banners and the question.
#include "driver/run_sequence.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "test_support.h"

namespace cavalith {
namespace {

class RunSequenceTest : public CavalithTest {};

TEST_F(RunSequenceTest, DeriveBaseName) {
  const struct {
    const char* input;
    const char* base;
  } cases[] = {
      // Cut at the first "." of the file-name part; the folder part is kept whole.
      {"levels.bd", "levels"},
      {"caves/levels.bd", "caves/levels"},
      {"levels", "levels"},
      {"demo.old.bd", "demo"},
      {"x.tar.bd", "x"},
      {"./levels.bd", "./levels"},
      {"../d/x.bd", "../d/x"},
      {"sub.dir/x.bd", "sub.dir/x"},
      {"sub.dir/x", "sub.dir/x"},
      {"a.b/c.d/x.y.z", "a.b/c.d/x"},
      {"./_cave01.bmp", "./_cave01"},
      // Dots that begin the file-name part belong to the name.
      {".hidden.bd", ".hidden"},
      {"caves/.hidden.bd", "caves/.hidden"},
      {"sub/.cave.v2.bd", "sub/.cave"},
      {"..bd", "..bd"},
      {"..cave.bd", "..cave"},
      {".bd", ".bd"},
      {".", "."},
      {"...", "..."},
      {"caves/..", "caves/.."},
      {"", ""},
      {"name with blanks .bd", "name with blanks "},
#ifdef _WIN32
      {"caves\\levels.bd", "caves\\levels"},
      {"..\\levels.bd", "..\\levels"},
      {".\\levels.bd", ".\\levels"},
      {"sub.dir\\x.bd", "sub.dir\\x"},
      {"C:levels.bd", "C:levels"},
      {"C:\\my.games\\levels.bd", "C:\\my.games\\levels"},
      {"a.b/c.d\\x.y", "a.b/c.d\\x"},
#else
      // "\\" and ":" are ordinary characters of a file name here.
      {"caves\\levels.bd", "caves\\levels"},
      {"..\\levels.bd", "..\\levels"},
      {".\\levels.bd", ".\\levels"},
      {"sub.dir\\x.bd", "sub"},
      {"C:levels.bd", "C:levels"},
      {"a.b/c.d\\x.y", "a.b/c"},
#endif
  };
  for (const auto& c : cases) {
    InputFileName = c.input;
    DeriveBaseName();
    EXPECT_EQ(BaseName, c.base) << c.input;
  }
}

TEST_F(RunSequenceTest, ClosingWaitOnlyWhereTheWindowWouldVanish) {
  struct Case {
    const char* name;
    bool batch;
    uint32_t console_processes;  // 0: no console, or a system that does not count
    bool input_is_console;
    bool waits;
  } cases[] = {
      {"interactive form", false, 0, false, true},
      {"interactive form, own console", false, 1, true, true},
      {"interactive form, shared console", false, 2, true, true},
      {"batch, own console (double-click, drop onto the exe)", true, 1, true, true},
      {"batch, own console but input from a file or pipe", true, 1, false, false},
      {"batch from cmd or PowerShell", true, 2, true, false},
      {"batch from a script in a shell", true, 3, true, false},
      {"batch, no console count (POSIX)", true, 0, true, false},
      {"batch, no console at all", true, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WantsClosingWait(c.batch, c.console_processes, c.input_is_console), c.waits)
        << c.name;
  }
}

TEST_F(RunSequenceTest, Banners) {
  ShowBanner(true);
  EXPECT_EQ(
      console_,
      "\nCavalith v 1.2                          \n========================================\n\n");
  console_.clear();
  ShowBanner(false);
  EXPECT_EQ(console_,
            "***********************************************\n"
            "*                                             *\n"
            "*                  Cavalith                   *\n"
            "*                    v 1.2                    *\n"
            "*                                             *\n"
            "*                  July 2007                  *\n"
            "*                                             *\n"
            "***********************************************\n"
            "\n");
}

// A typed name that no file has is freed of the blanks and tabs around it and of one pair of
// equal quotes, as a terminal or a file manager hands a path over; one that a file has is kept.
TEST_F(RunSequenceTest, TheTypedName) {
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"game.bd", "game.bd"},
      {"\"game.bd\"", "game.bd"},
      {"'game.bd'", "game.bd"},
      {"  my game.bd \t", "my game.bd"},
      {"\t'/home/me/My Cave.bd' ", "/home/me/My Cave.bd"},
      {"\"C:\\Games\\My Cave.bd\"", "C:\\Games\\My Cave.bd"},
      {"\" spaced.bd \"", " spaced.bd "},  // the blanks inside the quotes are the name's
      {"\"game.bd'", "\"game.bd'"},        // mismatched quotes stay
      {"'game.bd", "'game.bd"},
      {"game.bd\"", "game.bd\""},
      {"\"\"game.bd\"\"", "\"game.bd\""},  // one pair only
      {"\"\"", ""},
      {"\"", "\""},
      {"'", "'"},
      {"   ", ""},
      {"", ""},
      {"game.bd\r", "game.bd\r"},  // a CR is no blank
      {"\xC3\xB6 h\xF6hle.bd ", "\xC3\xB6 h\xF6hle.bd"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypedFileName(c.typed), c.name) << c.typed;

  // Names that exist as typed are kept: files, a folder, a link that leads nowhere. Windows
  // allows no quote or tab in a file name, and the tests make no links there.
  WriteFile(" lead.bd", "[BDCFF]\n");
  std::filesystem::create_directory("'folder'");
  std::vector<std::string> kept = {" lead.bd", "'folder'"};
  if (kPosixSystem) {
    WriteFile("\"quoted.bd\"", "[BDCFF]\n");
    WriteFile("trail.bd\t", "[BDCFF]\n");
    kept.insert(kept.end(), {"\"quoted.bd\"", "trail.bd\t"});
    if (MakeSymlink("nowhere.bd", "' dangling'")) kept.push_back("' dangling'");
  }
  for (const std::string& name : kept) EXPECT_EQ(TypedFileName(name), name) << name;
  // A name with a NUL byte is no file's.
  using std::string_literals::operator""s;
  EXPECT_EQ(TypedFileName(" \"x\0.bd\""s), "x\0.bd"s);
}

TEST_F(RunSequenceTest, QuestionReadsTheLineAsTypedName) {
  SetConsoleInput("  \"my game.bd\" \r\nrest\n");
  PromptInputFileName();
  EXPECT_EQ(console_, "Enter name of the input file:\n>> ");
  EXPECT_EQ(InputFileName, "my game.bd");
  // The line as typed when a file has that name.
  WriteFile("  my game.bd ", "");
  SetConsoleInput("  my game.bd \r\nrest\n");
  PromptInputFileName();
  EXPECT_EQ(InputFileName, "  my game.bd ");
}

TEST_F(RunSequenceTest, QuestionAtEndOfInputGivesEmptyName) {
  PromptInputFileName();
  EXPECT_EQ(InputFileName, "");
  PromptExit();
  EXPECT_EQ(console_, "Enter name of the input file:\n>> Press ENTER to exit.\n");
}

TEST_F(RunSequenceTest, HelpAndVersionOnlyWhenNoFileHasTheirName) {
  const struct {
    const char* argument;
    const char* existing;  // a file made before the call, or null
    bool answered;
    const char* console_start;
  } cases[] = {
      {"--help", nullptr, true, "Usage: cavalith [CAVE-FILE]\n"},
      {"--version", nullptr, true, "Cavalith 1.2\n"},
      {"--help", "--help", false, ""},
      {"--version", "--version", false, ""},
      {"--help", "--version", true, "Usage: "},
      {"-h", nullptr, false, ""},
      {"--HELP", nullptr, false, ""},
      {"--version ", nullptr, false, ""},
      {"game.bd", nullptr, false, ""},
  };
  for (const auto& c : cases) {
    console_.clear();
    std::filesystem::remove_all("--help");
    std::filesystem::remove_all("--version");
    if (c.existing != nullptr) WriteFile(c.existing, "[BDCFF]\n");
    EXPECT_EQ(AnswerHelpOrVersion(c.argument), c.answered) << c.argument;
    EXPECT_EQ(console_.substr(0, std::string(c.console_start).size()), c.console_start)
        << c.argument;
    if (!c.answered) {
      EXPECT_EQ(console_, "") << c.argument;
    }
  }
  // A folder of that name counts as a file too.
  std::filesystem::create_directory("--version");
  EXPECT_FALSE(AnswerHelpOrVersion("--version"));
}

}  // namespace
}  // namespace cavalith
