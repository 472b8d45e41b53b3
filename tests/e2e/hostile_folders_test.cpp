// Outputs that hold against what the run meets in hostile or shared folders: an interruption
// that lands in the middle of a link or a rename, folders that refuse the removal of a file,
// temporary files of runs in other PID namespaces, another user's pipes, and set-ID bits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// The process number in the first temporary name (".NAME.NUMBER.tmp") that shows in folder
// within 10 s; 0 when none shows.
int AwaitTemporaryName(const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : HiddenNames(folder)) {
      const size_t end = name.rfind(".tmp");
      const size_t start = name.rfind('.', end - 1);
      if (end == std::string::npos || start == std::string::npos) continue;
      return std::stoi(name.substr(start + 1, end - start - 1));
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
    const int strace = dir.Start(
        {"game.bd"}, "", -1, 0,
        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=linkat", "-e",
         "inject=linkat:delay_exit=500000:when=" + std::to_string(link)});
    const int pid = AwaitTemporaryName(dir.path());
    ASSERT_GT(pid, 0) << "no temporary name showed";
    kill(pid, SIGINT);
    dir.Wait(strace);
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
    ExpectCompletePicture(dir.Read("game_cave01.bmp"), "game_cave01.bmp");
    if (link == 1) EXPECT_TRUE(dir.Read("game_cave01.bmp") == picture);
  }
}

}  // namespace
}  // namespace cavalith_e2e
