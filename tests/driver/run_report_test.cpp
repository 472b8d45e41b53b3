// The run's report: the lines of information, warnings and errors on the console and in the log,
// their detail lines, and the fatal path's wait.
#include "driver/run_report.h"

#include <cerrno>
#include <string>

#include "base/output_files.h"
#include "base/platform.h"
#include "test_support.h"

namespace cavalith {
namespace {

class RunReportTest : public CavalithTest {
 protected:
  // Gives report a log made as the run makes it; LogText() reads it.
  void GiveLog(RunReport& report) { ASSERT_FALSE(report.MakeLog(files_, kLogFileName)); }

  static MessagePlace Place(std::string file, int64_t line, int32_t cave = 0) {
    MessagePlace place;
    place.File = std::move(file);
    place.Line = line;
    place.Cave = cave;
    return place;
  }
};

TEST_F(RunReportTest, InfoWarningAndErrorLines) {
  BufferConsole console("typed\nnot read\n");
  RunReport report(console);
  GiveLog(report);
  report.ReportInfo(InfoCode::kGameName, " Deep Caves");
  report.ReportWarning(WarningCode::kUnknownMapChar, Place("game.bd", 3));
  report.Progress("Creating pics of caves  1");
  report.LogLine("BMP pics created.");
  report.ReportError(Fault{ErrorCode::kEndOfLine, "\"5\" ends too soon", {}, {}});
  EXPECT_EQ(console.Text,
            "Name of BD game:  Deep Caves.\n"
            "Warning: Unknown item in map! Empty Space inserted.\n"
            "Creating pics of caves  1"  // progress: the console alone
            "Error: Unexpected end of line!\n"
            "Press ENTER to exit.\n");
  EXPECT_EQ(LogText(),
            "Name of BD game:  Deep Caves.\n"
            "Warning: Unknown item in map! Empty Space inserted.\n"
            "BMP pics created.\n"  // a summary line: the log alone
            "Error: Unexpected end of line!\n");
  // The wait took one line of the input, no more.
  std::string line;
  EXPECT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "not read");
}

TEST_F(RunReportTest, InformationTexts) {
  EXPECT_EQ(InfoText(InfoCode::kGameName, "Deep Caves"), "Name of BD game: Deep Caves.");
  EXPECT_EQ(InfoText(InfoCode::kUsing, "/usr/share/cavalith/preferences.txt"),
            "Using /usr/share/cavalith/preferences.txt.");
  EXPECT_EQ(InfoText(InfoCode::kFurtherNames, "2"),
            "Only the first file is converted: 2 more ignored (use --collection for all).");
}

TEST_F(RunReportTest, DetailLineForms) {
  const struct {
    std::string file;
    int64_t line;
    int32_t cave;
    std::string what;
    std::string detail;
  } cases[] = {
      {"game.bd", 57, 3, "\"DIAMONDS\" is no item word",
       "game.bd:57: cave 3: \"DIAMONDS\" is no item word"},
      {"game.bd", 4, 0, "end of file", "game.bd:4: end of file"},
      {"game.bd", 0, 0, "end of file", "game.bd:1: end of file"},  // nothing read yet
      {"", 0, 2, "what", "cave 2: what"},
      {"", 0, 0, "what", "what"},
      {"preferences.txt", 3, 0, "", "preferences.txt:3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetailLine(Place(c.file, c.line, c.cave), c.what), c.detail) << c.detail;
  }
  // A file that could not be opened or made: its name and the reason, whatever the place.
  MessagePlace place = FileFaultPlace("game_cave01.bmp", "No space left on device");
  place.File = "game.bd";
  place.Line = 9;
  place.Cave = 2;
  EXPECT_EQ(DetailLine(place, "ignored"), "game_cave01.bmp: No space left on device");
  EXPECT_EQ(DetailLine(FileFaultPlace("game.html", std::string(kInputFileReason)), ""),
            "game.html: is an input file of this run");
  // An empty name, as an empty typed line gives, shows as "".
  EXPECT_EQ(DetailLine(FileFaultPlace("", FailureReason(NoSuchFileError())), ""),
            "\"\": No such file or directory");
}

TEST_F(RunReportTest, DetailLinesFollowTheirMessageOnConsoleAndLogOnlyWhenOn) {
  OpenTestLog();
  const MessagePlace place = Place("game.bd", 9);
  report_.ReportWarning(WarningCode::kUnknownObjectWord, place, "\"X\" is no item word");
  SetDetails(true);
  report_.ReportWarning(WarningCode::kUnknownObjectWord, place, "\"X\" is no item word");
  report_.ReportError(
      Fault{ErrorCode::kObjectsEndTagNotFound, std::string(kEndOfFile), place, std::nullopt});
  const std::string warning = "Warning: Unknown item in objects! Empty Space inserted.\n";
  EXPECT_EQ(ConsoleText(), warning + warning + "game.bd:9: \"X\" is no item word\n" +
                               "Error: [/objects] end-tag not found!\ngame.bd:9: end of file\n"
                               "Press ENTER to exit.\n");
  EXPECT_EQ(LogText(), warning + warning + "game.bd:9: \"X\" is no item word\n" +
                           "Error: [/objects] end-tag not found!\ngame.bd:9: end of file\n");
}

// A fault that knows whether its detail line shows (one of the preferences) rules over the
// setting; one that does not follows it.
TEST_F(RunReportTest, TheFaultsOwnDetailsRuleOverTheSetting) {
  const struct {
    bool setting;
    std::optional<bool> own;
    bool shown;
  } cases[] = {
      {false, std::nullopt, false}, {true, std::nullopt, true}, {true, false, false},
      {false, true, true},          {true, true, true},
  };
  for (const auto& c : cases) {
    BufferConsole console;
    RunReport report(console);
    report.SetDetails(c.setting);
    report.ReportError(Fault{ErrorCode::kLevelModeValue, "\"9\" reads as 9, outside 1 to 2",
                             Place("preferences.txt", 1), c.own});
    EXPECT_EQ(console.Text,
              std::string("Error: Preferences: LevelMode must be 1 or 2!\n") +
                  (c.shown ? "preferences.txt:1: \"9\" reads as 9, outside 1 to 2\n" : "") +
                  "Press ENTER to exit.\n")
        << c.setting << " " << c.own.value_or(false);
  }
}

TEST_F(RunReportTest, ErrorWithoutMemoryHasNoDetailLine) {
  BufferConsole console("first\nsecond\n");
  RunReport report(console);
  GiveLog(report);
  report.SetDetails(true);
  report.ReportErrorWithoutMemory();
  EXPECT_EQ(console.Text, "Error: Out of memory!\nPress ENTER to exit.\n");
  EXPECT_EQ(LogText(), "Error: Out of memory!\n");
  std::string line;
  EXPECT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "second");
}

}  // namespace
}  // namespace cavalith
