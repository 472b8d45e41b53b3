// Whole runs of the binary: banners, the question, and the errors of the first stages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

TEST(RunTest, MissingPreferencesInBatchForm) {
  WorkDir dir;
  RunResult r = dir.Run({"game.bd", "ignored"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, std::string(kShortBanner) +
                           "Error: Preferences file not found!\nPress ENTER to exit.\n");
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(dir.Read("Cavalith_v1-2.log"),
            std::string(kLogHeader) + "Error: Preferences file not found!\n");
}

TEST(RunTest, MissingPreferencesInInteractiveFormComesBeforeTheQuestion) {
  WorkDir dir;
  RunResult r = dir.Run({}, "game.bd\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, std::string(kLongBanner) +
                           "Error: Preferences file not found!\nPress ENTER to exit.\n");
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

TEST(RunTest, HelpAndVersionTouchNothing) {
  // As the first argument, in an empty folder: the text on standard output, status 0, no log,
  // no file made; a further argument stays ignored.
  const struct {
    std::vector<std::string> args;
    const char* first_line;
  } cases[] = {
      {{"--help"}, "Usage: cavalith [CAVE-FILE]"},
      {{"-h"}, "Usage: cavalith [CAVE-FILE]"},
      {{"--version"}, "Cavalith 1.2"},
      {{"-V"}, "Cavalith 1.2"},
      {{"-V", "game.bd"}, "Cavalith 1.2"},
      {{"--help", "game.bd"}, "Usage: cavalith [CAVE-FILE]"},
      {{"--version", "--help"}, "Cavalith 1.2"},
  };
  for (const auto& c : cases) {
    WorkDir dir;
    RunResult r = dir.Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.console.substr(0, r.console.find('\n')), c.first_line) << c.args[0];
    EXPECT_EQ(r.errors, "") << c.args[0];
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.args[0];
  }
  WorkDir dir;
  EXPECT_EQ(dir.Run({"--version"}).console, "Cavalith 1.2\n");
  // Further names after an option are not said: the option answers, with nothing more.
  EXPECT_EQ(dir.Run({"--version", "a.bd", "b.bd"}).console, "Cavalith 1.2\n");
  EXPECT_EQ(dir.Run({"-V", "a.bd"}).console, "Cavalith 1.2\n");
  // Only the first argument counts: behind a cave file name it is ignored like any other.
  RunResult later = dir.Run({"game.bd", "--help"});
  EXPECT_EQ(later.status, 1);
  EXPECT_EQ(later.console, std::string(kShortBanner) +
                               "Error: Preferences file not found!\nPress ENTER to exit.\n");
}

TEST(RunTest, CaveFileNamedLikeAnOption) {
  // A file named like an option is the cave file, converted as always.
  for (const char* name : {"--help", "--version", "-h", "-V"}) {
    WorkDir dir;
    dir.CopyResources();
    dir.CopyFromSource("examples/crystal_depths.bd", name);
    RunResult r = dir.Run({name});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.console.substr(0, std::string(kShortBanner).size()), kShortBanner) << name;
    const std::string base = name;
    EXPECT_TRUE(dir.Exists(base + ".html")) << name;
    EXPECT_TRUE(dir.Exists(base + "_cave16_level1.bmp")) << name;
    EXPECT_NE(dir.Read(kLogName).find("BDCFF file " + base + " read."), std::string::npos) << name;
  }
}

TEST(RunTest, FurtherNamesAreSaid) {
  // A batch run converts its first name; the further names are said right after it is taken,
  // on the console and in the log, and the run ends as the first file's conversion ends.
  const std::string info1 =
      "Only the first file is converted: 1 more ignored (use --collection for all).\n";
  const std::string info2 =
      "Only the first file is converted: 2 more ignored (use --collection for all).\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string info;  // the line said, or none
  } cases[] = {
      {"one name", {"game.bd"}, 0, ""},
      {"two names", {"game.bd", "other.bd"}, 0, info1},
      {"three names, the others missing", {"game.bd", "x.bd", "y.bd"}, 0, info2},
      {"a missing first file, then another", {"missing.bd", "game.bd"}, 1, info1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir;
    dir.CopyResources();
    dir.CopyFromSource("examples/crystal_depths.bd", "game.bd");
    dir.CopyFromSource("examples/crystal_depths.bd", "other.bd");
    const RunResult r = dir.Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, "");
    const std::string after_banner = r.console.substr(std::string(kShortBanner).size());
    if (c.info.empty()) {
      EXPECT_EQ(r.console.find("Only the first file"), std::string::npos);
    } else {
      // Right after the banner: the name is taken after the resource files are read.
      EXPECT_EQ(after_banner.substr(0, c.info.size()), c.info);
      const std::string log = dir.Read(kLogName);
      const std::string graphics = "Graphics file graphics_original.txt read.\n";
      EXPECT_NE(log.find(graphics + c.info), std::string::npos) << log;
    }
    // Only the first file is converted.
    EXPECT_FALSE(dir.Exists("other.html"));
    EXPECT_FALSE(dir.Exists("x.html"));
  }
  // The interactive form asks as always and says nothing more.
  WorkDir dir;
  dir.CopyResources();
  dir.CopyFromSource("examples/crystal_depths.bd", "game.bd");
  const RunResult r = dir.Run({}, "game.bd\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console.find("Only the first file"), std::string::npos);
  EXPECT_TRUE(dir.Exists("game.html"));
}

}  // namespace
}  // namespace cavalith_e2e
