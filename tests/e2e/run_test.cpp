// Whole runs of the binary: banners, the question, and the errors of the first stages.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

TEST(RunTest, MissingPreferencesInBatchForm) {
  WorkDir dir;
  RunResult r = dir.Run({"game.bd", "ignored"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            std::string(kShortBanner) + "Error: Preferences file not found!\nPress ENTER to exit.\n");
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(dir.Read("Cavalith_v1-2.log"),
            std::string(kLogHeader) + "Error: Preferences file not found!\n");
}

TEST(RunTest, MissingPreferencesInInteractiveFormComesBeforeTheQuestion) {
  WorkDir dir;
  RunResult r = dir.Run({}, "game.bd\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            std::string(kLongBanner) + "Error: Preferences file not found!\nPress ENTER to exit.\n");
}

TEST(RunTest, LogThatCannotBeCreated) {
  WorkDir dir;
  dir.Write("Cavalith_v1-2.log/keep", "");
  dir.Write("preferences.txt", "");
  RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, "Error: Creation of log file failed!\nPress ENTER to exit.\n");
  EXPECT_EQ(r.errors, "");
}

TEST(RunTest, LogIsNeverCreatedOverAnInput) {
  // The log is emptied as it is created; when its name is one of the run's input files, the run
  // ends with error 38 instead and the input stays as it was.
  const struct {
    const char* what;
    const char* input;  // the input file that the log's name stands for
    bool symlink;       // a link named like the log; otherwise the input itself has that name
  } cases[] = {
      {"the cave file given under the log's name", "Cavalith_v1-2.log", false},
      {"a log that links to the preferences", "preferences.txt", true},
      {"a log that links to the template", "html_structure.txt", true},
      {"a log that links to the cave file", "game.bd", true},
  };
  for (const auto& c : cases) {
    WorkDir dir;
    dir.Write("preferences.txt", "MakeHTML=on\n");
    dir.Write("html_structure.txt", "a template\n");
    dir.Write(c.input, "[BDCFF]\nsomething to keep\n");
    const std::string kept = dir.Read(c.input);
    if (c.symlink) {
      ASSERT_EQ(symlink(c.input, (dir.path() / "Cavalith_v1-2.log").c_str()), 0) << c.what;
    }
    RunResult r = dir.Run({c.symlink ? "game.bd" : c.input});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.console, "Error: Creation of log file failed!\nPress ENTER to exit.\n") << c.what;
    EXPECT_EQ(dir.Read(c.input), kept) << c.what;
  }
}

TEST(RunTest, ErrorWaitsForOneLineOnly) {
  // The wait of an error takes one line; an ended input ends it at once. Either way the run
  // ends with status 1 and does not read on.
  for (const char* input : {"", "\n", "one\ntwo\n"}) {
    WorkDir dir;
    RunResult r = dir.Run({"game.bd"}, input, 5);
    EXPECT_EQ(r.status, 1) << input;
  }
}

}  // namespace
}  // namespace cavalith_e2e
