// Runs of the binary under a memory limit: running out of memory is error 40 like any other
// error, and a long line costs about its length once, so a game with long lines still converts
// in little more memory than its longest line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

constexpr int64_t kMegabyte = int64_t{1} << 20;
// The address space the program gets: a run of a small game needs less than a tenth of it.
constexpr int64_t kMemoryLimit = 96 * kMegabyte;

const std::string kGame =
    "[BDCFF]\n[game]\nName=Small\nLevels=1\nCaves=1\n\n"
    "[cave]\nName=Only\nColors=Black Black Brown LightRed White\n[objects]\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";

// Why the program cannot run under the limit, or empty: a program built with a sanitizer
// cannot start under it at all.
std::string WhyNoLimit() {
  const std::string sanitizer = ProgramSanitizer();
  if (sanitizer.empty()) return "";
  return "the program is built with " + sanitizer +
         ", which reserves more address space than any memory limit allows";
}

RunResult RunUnderLimit(const WorkDir& dir, const std::vector<std::string>& args) {
  return dir.Wait(dir.Start(args, "", -1, kMemoryLimit));
}

TEST(MemoryTest, SmallGameConvertsUnderTheLimit) {
  // The other tests of this file mean something only if the limit leaves room for a normal run.
  if (const std::string why = WhyNoLimit(); !why.empty()) GTEST_SKIP() << why;
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kGame);
  const RunResult r = RunUnderLimit(dir, {"game.bd"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(dir.Exists("game_cave01.bmp"));
}

TEST(MemoryTest, LineWithoutEndBeyondTheLimitIsError40) {
  if (const std::string why = WhyNoLimit(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    bool details;           // the shipped preferences, MessageDetails on
    const char* cave_file;  // made in the folder when it is game.bd
    const char* detail;     // the detail line with MessageDetails on
  };
  const Case cases[] = {
      {"a file of 256 MB without a line end", false, "game.bd", nullptr},
      {"a file of 256 MB without a line end, with details", true, "game.bd",
       "game.bd:1: not enough memory for the run"},
      {"the endless /dev/zero", false, "/dev/zero", nullptr},
      {"the endless /dev/zero, with details", true, "/dev/zero",
       "/dev/zero:1: not enough memory for the run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir;
    if (c.details) {
      dir.CopyShippedResources();
    } else {
      dir.CopyResources();
    }
    if (std::string(c.cave_file) == "game.bd") {
      // NUL bytes and no line feed; a file with a hole costs the disk nothing.
      dir.Write("game.bd", "");
      std::filesystem::resize_file(dir.path() / "game.bd", 256 * kMegabyte);
    }
    const RunResult r = RunUnderLimit(dir, {c.cave_file});
    const std::string error = "Error: Out of memory!\n";
    const std::string detail = c.details ? std::string(c.detail) + "\n" : "";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.console, kShortBanner + error + detail + "Press ENTER to exit.\n");
    std::string settings = SettingsBlock();
    if (c.details) settings.insert(settings.size() - 1, kDetailsSetting);  // before its blank line
    EXPECT_EQ(
        dir.Read(kLogName),
        kLogHeader + settings + "Graphics file graphics_original.txt read.\n" + error + detail);
  }
}

TEST(MemoryTest, LongLinesCostAboutTheirLengthOnce) {
  // A skipped line and a Remark shown on the page, each two thirds of the limit: a reader that
  // held a line twice (a buffer and its copy, or the line and its value) would run out.
  if (const std::string why = WhyNoLimit(); !why.empty()) GTEST_SKIP() << why;
  const size_t length = 64 * kMegabyte;
  WorkDir dir;
  dir.CopyResources();
  const std::string remark = std::string(length, 'r');
  std::string game = kGame;
  game.insert(game.find("Colors="), "Remark=" + remark + "\n");
  dir.Write("game.bd", std::string(length, 's') + "\n" + game);
  const RunResult r = RunUnderLimit(dir, {"game.bd"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  ASSERT_GE(r.console.size(), 6u);
  EXPECT_EQ(r.console.substr(r.console.size() - 6), "Done.\n");
  const std::string page = dir.Read("game.html");
  EXPECT_NE(page.find(remark), std::string::npos) << "the Remark is not on the page";
}

TEST(MemoryTest, PngEncodersOutOfMemoryEndTheRunWithError40) {
  // The PNG pictures are encoded on worker threads: whatever limit a run meets there (no room for
  // a thread, an encoder that runs out), it ends complete or with error 40, never by an abort.
  if (const std::string why = WhyNoLimit(); !why.empty()) GTEST_SKIP() << why;
  bool limited = false;  // some limit is met, so the sweep reaches the encoders' memory
  for (const int64_t megabytes : {12, 16, 20, 24, 28, 32, 40, 48}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", "PictureFormat=png\nConvertAllLevels=on\n");
    dir.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
    const RunResult r = dir.Wait(dir.Start({"crystal_depths.bd"}, "", -1, megabytes * kMegabyte));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.errors, "");
    if (r.status == 0) continue;
    limited = true;
    EXPECT_EQ(r.status, 1);
    const std::string end = "Error: Out of memory!\nPress ENTER to exit.\n";
    ASSERT_GE(r.console.size(), end.size()) << r.console;
    EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
  }
  EXPECT_TRUE(limited) << "every limit left room for the whole run";
}

// Memory that runs out once the file is read, where no line is being read (the pictures here),
// names the game's file in the detail line, in a run of one file and in a collection; while the
// file is read, the line too.
TEST(MemoryTest, OutOfMemoryNamesTheGamesFile) {
  if (const std::string why = WhyNoLimit(); !why.empty()) GTEST_SKIP() << why;
  const std::string error = "Error: Out of memory!\n";
  for (const bool collection : {false, true}) {
    SCOPED_TRACE(collection ? "a collection" : "a run of one file");
    bool in_pictures = false;  // some limit is met while the pictures are made
    for (const int64_t megabytes : {12, 16, 20, 24, 28, 32, 40, 48}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB");
      WorkDir dir;
      dir.CopyShippedResources();
      dir.Write("preferences.txt",
                "PictureFormat=png\nConvertAllLevels=on\nMessageDetails=on\nMakeHTML=off\n");
      dir.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
      std::vector<std::string> args = {"crystal_depths.bd"};
      if (collection) args.insert(args.begin(), "--collection");
      const RunResult r = dir.Wait(dir.Start(args, "", -1, megabytes * kMegabyte));
      EXPECT_EQ(r.signal, 0);
      if (r.status == 0) continue;
      EXPECT_EQ(r.status, 1);
      const size_t at = r.console.find(error);
      ASSERT_NE(at, std::string::npos) << r.console;
      const std::string detail = r.console.substr(
          at + error.size(), r.console.find('\n', at + error.size()) + 1 - at - error.size());
      if (r.console.find("Creating pics of caves") < at) {
        in_pictures = true;
        EXPECT_EQ(detail, "crystal_depths.bd: not enough memory for the run\n");
      } else {
        EXPECT_EQ(detail.rfind("crystal_depths.bd:", 0), 0u) << detail;
      }
    }
    EXPECT_TRUE(in_pictures) << "no limit was met while the pictures were made";
  }
}

}  // namespace
}  // namespace cavalith_e2e
