// Safe outputs: a run that fails or is interrupted leaves every picture and the page either as
// the earlier run left it or complete, no temporary file, and never writes over the log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

// Four caves of one level.
const char kFourCaves[] =
    "[BDCFF]\n[game]\nName=Safe\nLevels=1\nCaves=4\n\n"
    "[cave]\nName=One\nColors=Black Black Orange Gray1 White\n"
    "[objects]\nPoint=4 4 BOULDER\n[/objects]\n[/cave]\n"
    "[cave]\nName=Two\nColors=Red Green Blue\n"
    "[objects]\nFillRect=2 2 9 6 WALL DIAMOND\n[/objects]\n[/cave]\n"
    "[cave]\nName=Three\nColors=Gray1 Brown Gray3 White\n"
    "[objects]\nPoint=5 5 DIAMOND\n[/objects]\n[/cave]\n"
    "[cave]\nName=Four\nColors=Blue Brown Gray3 White\n"
    "[objects]\nRectangle=1 1 30 20 WALL\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";

// A second run draws every cave in other colours, so its pictures differ from the first's.
const char kOtherColours[] =
    "AlwaysUseDefaultColors=on\nDefaultColorSet=Red Green Blue Yellow White\n";

// The pictures and page of a complete run of game (with preferences) in a folder of its own.
struct Outputs {
  std::vector<std::string> pictures;
  std::string page;
};

// The cave file is folder + "game.bd", and the outputs are read there.
Outputs ReferenceRun(const std::string& game, const std::string& preferences,
                     const std::vector<std::string>& pictures, const std::string& folder = "") {
  WorkDir dir;
  dir.CopyResources();
  dir.Write("preferences.txt", preferences);
  dir.Write(folder + "game.bd", game);
  const RunResult r = dir.Run({folder + "game.bd"});
  EXPECT_EQ(r.status, 0) << r.console;
  Outputs outputs;
  for (const std::string& name : pictures) outputs.pictures.push_back(dir.Read(folder + name));
  outputs.page = dir.Read(folder + "game.html");
  return outputs;
}

// A small file system of its own below a work folder, to be filled up; unmounted at the end.
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    const std::string command = "mount -t tmpfs -o size=" + std::string(size) + " cavalith_test '" +
                                at.string() + "' 2>/dev/null";
    mounted_ = geteuid() == 0 && std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) (void)std::system(("umount '" + at_.string() + "'").c_str());
  }
  bool mounted() const { return mounted_; }
  // Fills the disk so that about room bytes stay free.
  void LeaveRoom(uint64_t room) const {
    struct statvfs st;
    ASSERT_EQ(statvfs(at_.c_str(), &st), 0);
    const uint64_t free_bytes = uint64_t{st.f_bavail} * st.f_frsize;
    ASSERT_GT(free_bytes, room);
    const std::string command = "head -c " + std::to_string(free_bytes - room) + " /dev/zero > '" +
                                (at_ / "filler").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

const std::vector<std::string> kPictures = {"game_cave01.bmp", "game_cave02.bmp", "game_cave03.bmp",
                                            "game_cave04.bmp"};

// A complete run of the four caves in disk/ with the default preferences; returns its outputs.
Outputs CompleteRunOnDisk(const WorkDir& dir) {
  dir.CopyResources();
  dir.Write("disk/game.bd", kFourCaves);
  EXPECT_EQ(dir.Run({"disk/game.bd"}).status, 0);
  return ReferenceRun(kFourCaves, "", kPictures, "disk/");
}

TEST(SafeOutputsTest, DiskThatFillsDuringThePicturesKeepsEveryPictureWhole) {
  WorkDir dir;
  SmallDisk disk(dir.path() / "disk", "4m");
  if (!disk.mounted()) GTEST_SKIP() << "no small disk: mounting a tmpfs needs root";
  const Outputs first = CompleteRunOnDisk(dir);
  // Larger pictures: each replacement takes 233,280 bytes more, until one does not fit.
  const std::string larger = std::string(kOtherColours) + "BorderWidth=40\n";
  const Outputs second = ReferenceRun(kFourCaves, larger, kPictures, "disk/");
  dir.Write("preferences.txt", larger);
  disk.LeaveRoom(1200 * 1024);

  const RunResult r = dir.Run({"disk/game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Creating pics of caves  1 2Error: Creation of BMP pic failed!\n"),
            std::string::npos)
      << r.console;
  for (size_t i = 0; i < kPictures.size(); ++i) {
    const std::string bytes = dir.Read("disk/" + kPictures[i]);
    EXPECT_TRUE(bytes == (i < 2 ? second.pictures[i] : first.pictures[i])) << kPictures[i];
  }
  EXPECT_TRUE(dir.Read("disk/game.html") == first.page);
  EXPECT_EQ(HiddenNames(dir.path() / "disk"), std::vector<std::string>{});
}

TEST(SafeOutputsTest, DiskThatFillsDuringThePageKeepsTheEarlierPage) {
  WorkDir dir;
  SmallDisk disk(dir.path() / "disk", "4m");
  if (!disk.mounted()) GTEST_SKIP() << "no small disk: mounting a tmpfs needs root";
  const Outputs first = CompleteRunOnDisk(dir);
  // Pictures as large as before, a page of two megabytes.
  const std::string long_page = "EmptyLinesAfterTitle=400000\n";
  dir.Write("preferences.txt", long_page);
  disk.LeaveRoom(1024 * 1024);

  const RunResult r = dir.Run({"disk/game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Writing HTML file... Error: Creation of HTML file failed!\n"),
            std::string::npos)
      << r.console;
  EXPECT_TRUE(dir.Read("disk/game.html") == first.page);
  for (size_t i = 0; i < kPictures.size(); ++i) {
    EXPECT_TRUE(dir.Read("disk/" + kPictures[i]) == first.pictures[i]) << kPictures[i];
  }
  EXPECT_EQ(HiddenNames(dir.path() / "disk"), std::vector<std::string>{});
}

// A log that the disk cannot take is an error on the console, with its reason, and the run ends
// with status 1, in a run of one file (at once, while the cave file's warnings come) and in a
// collection (at the game whose lines do not fit); the earlier log stays as it was, and no
// temporary file is left.
TEST(SafeOutputsTest, LogThatTheDiskCannotTakeIsAnErrorAndKeepsTheEarlierLog) {
  // One cave whose objects give 3,000 warnings: the log takes some 300 kB, its picture a page.
  std::string game =
      "[BDCFF]\n[game]\nName=Noisy\nLevels=1\nCaves=1\n\n"
      "[cave]\nName=One\nColors=Black Black Orange Gray1 White\n[objects]\n";
  for (int i = 0; i < 3000; ++i) game += "Point=4 4 NOTHING\n";
  game += "[/objects]\n[/cave]\n[/game]\n[/BDCFF]\n";
  const std::string error =
      "Error: Writing of log file failed!\nCavalith_v1-2.log: No space left on device\n"
      "Press ENTER to exit.\n";
  for (const bool collection : {false, true}) {
    SCOPED_TRACE(collection ? "a collection" : "a run of one file");
    WorkDir dir;
    SmallDisk disk(dir.path(), "2m");  // the working folder, where the log is
    if (!disk.mounted()) GTEST_SKIP() << "no small disk: mounting a tmpfs needs root";
    dir.CopyShippedResources();
    dir.Write("preferences.txt", dir.Read("preferences.txt") + "PictureFormat=png\nMakeHTML=off\n");
    std::vector<std::string> args;
    if (collection) args = {"--collection", "--jobs", "2"};
    for (const char* name : {"a.bd", "b.bd", "c.bd"}) {
      dir.Write(name, game);
      args.push_back(name);
      if (!collection) break;
    }
    dir.Write(kLogName, "the earlier log\n");
    disk.LeaveRoom(128 * 1024);

    const RunResult r = dir.Run(args);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.console.size(), error.size()) << r.console;
    EXPECT_EQ(r.console.substr(r.console.size() - error.size()), error) << r.console;
    EXPECT_EQ(r.console.find("Converted"), std::string::npos) << r.console;
    EXPECT_EQ(dir.Read(kLogName), "the earlier log\n");
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  }
}

TEST(SafeOutputsTest, InterruptedRunLeavesNoTemporaryFileAndEveryPictureWhole) {
  const std::vector<std::string> pictures = {"game_cave01_level1.bmp", "game_cave01_level2.bmp",
                                             "game_cave01_level3.bmp"};
  // Pictures of 90 MB, so that the writing of one takes a while.
  const std::string large = "ConvertAllLevels=on\nBorderWidth=2500\n";
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kThreeLevels);
    dir.Write("preferences.txt", large);
    ASSERT_EQ(dir.Run({"game.bd"}).status, 0);
    std::vector<std::string> earlier;
    for (const std::string& name : pictures) earlier.push_back(dir.Read(name));
    dir.Write("preferences.txt", large + kOtherColours);

    const int pid = dir.Start({"game.bd"});
    // Interrupted while the second picture is written: once the first is in place.
    const bool seen = AwaitReplaced(dir.path() / pictures[0]);
    kill(pid, signal_number);
    const RunResult r = dir.Wait(pid);
    ASSERT_TRUE(seen);
    EXPECT_EQ(r.signal, signal_number);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
    const std::string first = dir.Read(pictures[0]);
    ExpectCompletePicture(first, pictures[0]);
    EXPECT_FALSE(first == earlier[0]);  // the first picture was replaced, complete
    EXPECT_TRUE(dir.Read(pictures[1]) == earlier[1]);
    EXPECT_TRUE(dir.Read(pictures[2]) == earlier[2]);
  }
}

TEST(SafeOutputsTest, OutputThatIsTheLogEndsWithItsErrorAndTheLogStays) {
  struct Case {
    const char* link;
    const char* error;
    const char* before_error;  // the console line up to the error
  };
  const Case cases[] = {
      {"game.html", "Creation of HTML file failed!", "Writing HTML file... "},
      {"game_cave02.bmp", "Creation of BMP pic failed!", "Creating pics of caves  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kFourCaves);
    ASSERT_EQ(symlink(kLogName, (dir.path() / c.link).c_str()), 0);
    const RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 1);
    const std::string error_line = std::string("Error: ") + c.error + "\n";
    EXPECT_NE(r.console.find(c.before_error + error_line), std::string::npos) << r.console;
    const std::string log = dir.Read(kLogName);
    EXPECT_EQ(log.rfind(kLogHeader, 0), 0u);
    EXPECT_EQ(log.substr(log.size() - error_line.size()), error_line);
    EXPECT_TRUE(fs::is_symlink(dir.path() / c.link));
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  }
}

TEST(SafeOutputsTest, LinkToAFileInAnotherFolderGetsTheNewPicture) {
  const Outputs reference = ReferenceRun(kFourCaves, "", kPictures);
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kFourCaves);
  dir.Write("kept/real.bmp", "an old picture");
  ASSERT_EQ(symlink("kept/real.bmp", (dir.path() / "game_cave01.bmp").c_str()), 0);
  ASSERT_EQ(dir.Run({"game.bd"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "game_cave01.bmp"));
  EXPECT_TRUE(dir.Read("kept/real.bmp") == reference.pictures[0]);
  EXPECT_EQ(HiddenNames(dir.path() / "kept"), std::vector<std::string>{});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "kept"), fs::directory_iterator()),
            1);
}

TEST(SafeOutputsTest, WriteProtectedOutputIsItsErrorAndStays) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which needs root";
  constexpr int kNobody = 65534;
  struct Case {
    const char* name;
    const char* error_line;
  };
  const Case cases[] = {
      {"game_cave02.bmp", "Creating pics of caves  1Error: Creation of BMP pic failed!\n"},
      {"game.html", "Writing HTML file... Error: Creation of HTML file failed!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kFourCaves);
    dir.Write(c.name, "kept");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / c.name,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const RunResult r = dir.Wait(dir.Start({"game.bd"}, "", kNobody));
    if (r.status == 127 && r.console.empty()) {
      GTEST_SKIP() << "the program cannot be started as another user from where it lies";
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(c.error_line), std::string::npos) << r.console;
    EXPECT_EQ(dir.Read(c.name), "kept");
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace cavalith_e2e
