// Run sequence: the base name, the banners, the question, the log and the report of a fault.
#include "driver/run_sequence.h"

#include <filesystem>
#include <string>
#include <vector>

#include "driver/run_report.h"
#include "plan/run_plan.h"
#include "report/message_codes.h"
#include "test_support.h"

namespace cavalith {
namespace {

// One cave drawn by objects; line 10 is its command.
const char kGame[] =
    "[BDCFF]\n"                                  // 1
    "[game]\n"                                   // 2
    "Name=Test\n"                                // 3
    "Levels=1\n"                                 // 4
    "Caves=1\n"                                  // 5
    "\n"                                         // 6
    "[cave]\n"                                   // 7
    "Colors=Black Black Brown LightRed White\n"  // 8
    "[objects]\n"                                // 9
    "Point=1 1 WALL\n"                           // 10
    "[/objects]\n"                               // 11
    "[/cave]\n"                                  // 12
    "[/game]\n"                                  // 13
    "[/BDCFF]\n";                                // 14

const char kLogHeader[] = "Cavalith v 1.2 - Logfile\n========================================\n\n";
const char kShortBanner[] =
    "\nCavalith v 1.2                          \n========================================\n\n";

class RunSequenceTest : public CavalithTest {
 protected:
  // What a conversion showed, and how it ended.
  struct RunResult {
    int status = -1;
    std::string console;
  };

  // Runs a conversion in the working directory, with no installed data folder, the console's
  // input being input.
  static RunResult Run(const std::vector<std::string>& arguments, const std::string& input = "") {
    BufferConsole console(input);
    RunEnvironment environment;
    environment.Processors = 1;
    RunResult result;
    result.status = RunConversion(arguments, console, environment);
    result.console = console.Text;
    return result;
  }

  // How often part stands in text.
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }

  // What follows the question on the console; the whole console when it shows none.
  static std::string AfterQuestion(const std::string& console) {
    const std::string question = "Enter name of the input file:\n>> ";
    const size_t at = console.find(question);
    return at == std::string::npos ? console : console.substr(at + question.size());
  }
};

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
  for (const auto& c : cases) EXPECT_EQ(BaseNameOf(c.input), c.base) << c.input;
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
  ShowBanner(true, console_);
  EXPECT_EQ(ConsoleText(), kShortBanner);
  console_.Text.clear();
  ShowBanner(false, console_);
  EXPECT_EQ(ConsoleText(),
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

// The interactive form asks once the item graphics are read, and takes the typed line as
// TypedFileName gives it: the detail line of the file it cannot read names it.
TEST_F(RunSequenceTest, QuestionReadsTheLineAsTypedName) {
  WriteSmallResources("MessageDetails=on\n");
  RunResult run = Run({}, "  \"my game.bd\" \r\nrest\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console.find("Enter name of the input file:\n>> "),
            run.console.find("***\n\n") + 5);  // right after the boxed banner
  EXPECT_EQ(AfterQuestion(run.console),
            "Error: Input file not found!\nmy game.bd: No such file or directory\n"
            "Press ENTER to exit.\n");
  // The line as typed when a file has that name.
  WriteFile("  my game.bd ", "");
  run = Run({}, "  my game.bd \r\nrest\n");
  EXPECT_EQ(AfterQuestion(run.console),
            "Error: [BDCFF] tag not found!\n  my game.bd :1: end of file\nPress ENTER to exit.\n");
}

TEST_F(RunSequenceTest, QuestionAtEndOfInputGivesEmptyName) {
  WriteSmallResources("MessageDetails=on\nMakeHTML=off\n");
  RunResult run = Run({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      AfterQuestion(run.console),
      "Error: Input file not found!\n\"\": No such file or directory\nPress ENTER to exit.\n");
  // A complete run of the interactive form ends with the closing wait.
  WriteFile("game.bd", kGame);
  run = Run({}, "game.bd\n");
  EXPECT_EQ(run.status, 0);
  const std::string end = "Creating pics of caves  1.\nPress ENTER to exit.\n";
  ASSERT_GE(run.console.size(), end.size()) << run.console;
  EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end) << run.console;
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
      {"-h", nullptr, true, "Usage: cavalith [CAVE-FILE]\n"},
      {"-V", nullptr, true, "Cavalith 1.2\n"},
      {"-V", "-V", false, ""},
      {"-H", nullptr, false, ""},
      {"/?", nullptr, !kPosixSystem, kPosixSystem ? "" : "Usage: "},
      {"--HELP", nullptr, false, ""},
      {"--version ", nullptr, false, ""},
      {"game.bd", nullptr, false, ""},
  };
  for (const auto& c : cases) {
    console_.Text.clear();
    for (const char* name : {"--help", "--version", "-V"}) std::filesystem::remove_all(name);
    if (c.existing != nullptr) WriteFile(c.existing, "[BDCFF]\n");
    EXPECT_EQ(AnswerHelpOrVersion(c.argument, console_), c.answered) << c.argument;
    EXPECT_EQ(ConsoleText().substr(0, std::string(c.console_start).size()), c.console_start)
        << c.argument;
    if (!c.answered) {
      EXPECT_EQ(ConsoleText(), "") << c.argument;
    }
  }
  // A folder of that name counts as a file too.
  std::filesystem::create_directory("--version");
  EXPECT_FALSE(AnswerHelpOrVersion("--version", console_));
}

// The usage names every ID a check gives, each once, in lines that a console of 80 columns
// shows whole.
TEST_F(RunSequenceTest, UsageListsEveryCheckId) {
  ASSERT_TRUE(AnswerHelpOrVersion("--help", console_));
  const std::string usage = ConsoleText();
  for (int code = 0; code < kNoticeCount; ++code) {
    const std::string id(NoticeId(static_cast<NoticeCode>(code)));
    const size_t at = usage.find(" " + id + " ");
    const size_t line_end = usage.find(" " + id + "\n");
    EXPECT_TRUE(at != std::string::npos || line_end != std::string::npos) << id;
  }
  size_t start = 0;
  for (size_t end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', start)) {
    EXPECT_LT(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

TEST_F(RunSequenceTest, LogHeaderReplacesAnOldLog) {
  WriteFile(kLogFileName, "an old log that is much longer than the new one\n\n\n\n");
  const RunResult run = Run({"game.bd"});  // no preferences: error 37 after the header
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(kLogFileName),
            std::string(kLogHeader) + "Error: Preferences file not found!\n");
}

TEST_F(RunSequenceTest, LogThatCannotBeCreatedIsError38) {
  std::filesystem::create_directory(kLogFileName);
  const RunResult run = Run({"game.bd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "Error: Creation of log file failed!\nPress ENTER to exit.\n");
  EXPECT_TRUE(std::filesystem::is_directory(kLogFileName));
  // Its detail line as the preferences ask for it, though they are not read yet.
  WriteSmallResources("MessageDetails=on\n");
  EXPECT_EQ(Run({"game.bd"}).console,
            "Error: Creation of log file failed!\nCavalith_v1-2.log: Is a directory\n"
            "Press ENTER to exit.\n");
}

// A fault raised deep in a stage reaches the driver as it was raised and is printed there once,
// with its detail line, on the console and in the log; the run ends with status 1.
TEST_F(RunSequenceTest, AFaultIsPrintedOnceByTheDriver) {
  const struct {
    const char* name;
    std::string preferences;
    std::string game;
    std::string error;   // the error line
    std::string detail;  // and its detail line
  } cases[] = {
      {"error 22 in an objects line", "MessageDetails=on\n",
       [] {
         std::string game = kGame;
         game.replace(game.find("Point=1 1 WALL"), 14, "Point=1 1");
         return game;
       }(),
       "Error: Unexpected end of line!", "game.bd:10: cave 1: \"1 1\" ends too soon"},
      {"error 35 in the preferences", "BorderWidth=2\nLevelMode=9\nMessageDetails=on\n", kGame,
       "Error: Preferences: LevelMode must be 1 or 2!",
       "preferences.txt:2: \"9\" reads as 9, outside 1 to 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSmallResources(c.preferences);
    WriteFile("game.bd", c.game);
    const RunResult run = Run({"game.bd"});
    EXPECT_EQ(run.status, 1);
    const std::string log = ReadFile(kLogFileName);
    for (const std::string& text : {run.console, log}) {
      EXPECT_EQ(Count(text, "Error: "), 1) << text;
      EXPECT_EQ(Count(text, c.error + "\n" + c.detail + "\n"), 1) << text;
    }
    const std::string console_end = c.error + "\n" + c.detail + "\nPress ENTER to exit.\n";
    ASSERT_GE(run.console.size(), console_end.size());
    EXPECT_EQ(run.console.substr(run.console.size() - console_end.size()), console_end);
    const std::string log_end = c.error + "\n" + c.detail + "\n";
    ASSERT_GE(log.size(), log_end.size());
    EXPECT_EQ(log.substr(log.size() - log_end.size()), log_end);
    EXPECT_FALSE(std::filesystem::exists("game_cave01.bmp"));
  }
}

}  // namespace
}  // namespace cavalith
