// Runs of "cavalith --check": findings on standard output in the form editors read, the exit
// status, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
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
  if (line_end != "\n") {
    std::string converted;
    for (const char ch : text) converted += ch == '\n' ? line_end : std::string(1, ch);
    text = converted;
  }
  return text;
}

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
  const std::set<std::string> before = NamesIn(dir.path());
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
  WorkDir dir;
  const RunResult usage = dir.Run({"--check"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.console.substr(0, 24), "Usage: cavalith --check ");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CheckTest, ByteOrderMarkAndCrLfKeepTheLineNumbers) {
  for (const char* form : {"plain", "mark", "crlf", "mark and crlf"}) {
    const std::string name = form;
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

TEST(CheckTest, AFileNamedLikeTheOptionIsConverted) {
  WorkDir dir;
  dir.CopyResources();
  dir.CopyFromSource("examples/crystal_depths.bd", "--check");
  const RunResult r = dir.Run({"--check"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(dir.Exists("--check.html"));
}

}  // namespace
}  // namespace cavalith_e2e
