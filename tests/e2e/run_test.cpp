// Whole runs of the binary: banners, the question, and the errors of the first stages.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

const char kLogHeader[] = "Cavalith v 1.2 - Logfile\n========================================\n\n";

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
