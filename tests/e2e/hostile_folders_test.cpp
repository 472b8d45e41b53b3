// Outputs that hold against what the run meets in hostile or shared folders: an interruption
// that lands in the middle of a link or a rename, folders that refuse the removal of a file,
// temporary files of runs in other PID namespaces, another user's pipes, and set-ID bits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

const char kOneCave[] =
    "[BDCFF]\n[game]\nName=Hostile\nLevels=1\nCaves=1\n\n"
    "[cave]\nName=One\nColors=Black Black Orange Gray1 White\n"
    "[objects]\nPoint=4 4 BOULDER\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";

bool HaveCommand(const std::string& name) { return !Capture("command -v " + name).empty(); }

// The process number in the first temporary name of leaf (".LEAF.NUMBER.tmp") that shows in
// folder within 10 s; 0 when none shows.
int AwaitTemporaryName(const fs::path& folder, const std::string& leaf) {
  const std::string start = "." + leaf + ".";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : HiddenNames(folder)) {
      if (name.rfind(start, 0) != 0 || name.size() < start.size() + 5) continue;
      return std::stoi(name.substr(start.size(), name.size() - start.size() - 4));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// An interruption that arrives while the system links the finished file at its temporary name
// (held there by strace for half a second, the link made) finds that name armed for removal:
// nothing is left, and the earlier file of the name is whole. First the log, then the picture.
TEST(HostileFoldersTest, InterruptDuringTheLinkLeavesNoTemporaryFile) {
  if (!HaveCommand("strace")) GTEST_SKIP() << "no strace";
  for (const int link : {1, 2}) {
    SCOPED_TRACE(link == 1 ? "the log's link" : "the picture's link");
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kOneCave);
    ASSERT_EQ(dir.Run({"game.bd"}).status, 0);
    const std::string picture = dir.Read("game_cave01.bmp");
    const int strace =
        dir.Start({"game.bd"}, "", -1, 0,
                  {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                   "inject=linkat:delay_exit=500000:when=" + std::to_string(link)});
    const int pid = AwaitTemporaryName(dir.path(), link == 1 ? kLogName : "game_cave01.bmp");
    ASSERT_GT(pid, 0) << "no temporary name showed";
    kill(pid, SIGINT);
    dir.Wait(strace);
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
    ExpectCompletePicture(dir.Read("game_cave01.bmp"), "game_cave01.bmp");
    if (link == 1) EXPECT_TRUE(dir.Read("game_cave01.bmp") == picture);
  }
}

// A run in another PID namespace (a container sharing the folder), where this run's process
// number names no process or another one, leaves this run's temporary file alone: only a file
// that no live run holds is swept. The link of the picture is held by strace for two seconds,
// while the other run writes the same names.
TEST(HostileFoldersTest, SweepInAnotherPidNamespaceLeavesALiveRunsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "a PID namespace of its own needs root";
  if (!HaveCommand("strace") || !HaveCommand("unshare")) GTEST_SKIP() << "no strace or unshare";
  if (Capture("unshare --pid --fork --mount-proc true && echo done").empty()) {
    GTEST_SKIP() << "no PID namespace of its own here";
  }
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kOneCave);
  ASSERT_EQ(dir.Run({"game.bd"}).status, 0);
  const int held = dir.Start({"game.bd"}, "", -1, 0,
                             {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                              "inject=linkat:delay_exit=2000000:when=2"});
  ASSERT_GT(AwaitTemporaryName(dir.path(), "game_cave01.bmp"), 0) << "no temporary name showed";
  const std::string binary = std::getenv("CAVALITH_BIN");
  const std::string swept =
      Capture("cd '" + dir.path().string() + "' && unshare --pid --fork --mount-proc '" + binary +
              "' game.bd </dev/null >/dev/null 2>&1; echo \"status $?\"");
  EXPECT_EQ(swept, "status 0\n");
  const RunResult r = dir.Wait(held);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  ExpectCompletePicture(dir.Read("game_cave01.bmp"), "game_cave01.bmp");
}

// Sets the attribute flag (chattr's +a, +i) of path while it lives; Set is false where the
// file system or the user cannot (not ext4 and the like, not root).
class FolderAttribute {
 public:
  FolderAttribute(const fs::path& path, const std::string& flag) : path_(path), flag_(flag) {}
  ~FolderAttribute() {
    if (set_) Capture("chattr -" + flag_ + " '" + path_.string() + "' && echo done");
  }
  bool Set() {
    set_ = !Capture("chattr +" + flag_ + " '" + path_.string() + "' && echo done").empty();
    return set_;
  }

 private:
  fs::path path_;
  std::string flag_;
  bool set_ = false;
};

// A folder that lets no file be renamed or removed (append-only or immutable) is found before a
// temporary name is made there: the run ends with its error and the reason, the earlier files
// stay as they were, and no temporary file is left, run after run. First the log's folder, then
// a picture's.
TEST(HostileFoldersTest, FolderThatKeepsEveryFileGetsNoTemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "chattr +a and +i need root";
  const std::string reason = "the folder lets no file be renamed or removed";
  struct Case {
    const char* flag;
    const char* folder;  // the folder given the flag, below the working directory
    const char* error;   // the error's line and the detail's file
  };
  const Case cases[] = {
      {"a", "", "Error: Creation of log file failed!\nCavalith_v1-2.log: "},
      {"a", "pics", "Error: Creation of BMP pic failed!\npics/game_cave01.bmp: "},
      {"i", "pics", "Error: Creation of BMP pic failed!\npics/game_cave01.bmp: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.folder);
    WorkDir dir;
    dir.CopyShippedResources();
    dir.Write("pics/game.bd", kOneCave);
    ASSERT_EQ(dir.Run({"pics/game.bd"}).status, 0);
    const std::string log = dir.Read(kLogName);
    const std::string picture = dir.Read("pics/game_cave01.bmp");
    FolderAttribute attribute(dir.path() / c.folder, c.flag);
    if (!attribute.Set()) GTEST_SKIP() << "chattr +" << c.flag << " is refused here";
    for (int run = 0; run < 2; ++run) {
      const RunResult r = dir.Run({"pics/game.bd"});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.console.find(c.error + reason + "\n"), std::string::npos) << r.console;
      EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
      EXPECT_EQ(HiddenNames(dir.path() / "pics"), std::vector<std::string>{});
      EXPECT_TRUE(dir.Read("pics/game_cave01.bmp") == picture);
      if (c.folder[0] == '\0') EXPECT_TRUE(dir.Read(kLogName) == log);
    }
  }
}

}  // namespace
}  // namespace cavalith_e2e
