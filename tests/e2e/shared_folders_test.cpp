// Outputs that hold while other processes work in the same folders: links turned between the
// look at a name and its writing, two runs at once, another user's links in a shared folder,
// limits of file size and memory, interruptions that land on any thread, and names near the
// longest a folder allows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

const char kOneCave[] =
    "[BDCFF]\n[game]\nName=Shared\nLevels=1\nCaves=1\n\n"
    "[cave]\nName=One\nColors=Black Black Orange Gray1 White\n"
    "[objects]\nPoint=4 4 BOULDER\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";

// Drawn with a frame wide enough that each picture of kThreeLevels takes a while.
const char kLargePictures[] = "ConvertAllLevels=on\nBorderWidth=2500\n";

// Points the link name at target in one step (a new link renamed over it), as another
// process turning links would.
void TurnLink(const fs::path& name, const std::string& target) {
  const fs::path fresh = name.string() + ".turn";
  fs::remove(fresh);
  fs::create_symlink(target, fresh);
  fs::rename(fresh, name);
}

TEST(SharedFoldersTest, LinksTurnedDuringRunsNeverChangeAnInput) {
  // The picture's name turns between a decoy and the cave file, the log's between a decoy and
  // the preferences, all the while: whichever the one look finds, no input is written.
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kOneCave);
  dir.Write("decoy.bmp", "decoy");
  dir.Write("decoy.log", "decoy");
  const std::string game = dir.Read("game.bd");
  const std::string preferences = dir.Read("preferences.txt");
  const fs::path picture = dir.path() / "game_cave01.bmp";
  const fs::path log = dir.path() / kLogName;
  TurnLink(picture, "decoy.bmp");
  TurnLink(log, "decoy.log");
  std::atomic<bool> stop{false};
  std::thread turner([&] {
    for (bool toward_input = true; !stop.load(); toward_input = !toward_input) {
      TurnLink(picture, toward_input ? "game.bd" : "decoy.bmp");
      TurnLink(log, toward_input ? "preferences.txt" : "decoy.log");
    }
  });
  int completed = 0;
  for (int run = 0; run < 300; ++run) {
    const RunResult r = dir.Run({"game.bd"});
    if (r.status == 0) ++completed;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.errors, "");
  }
  stop.store(true);
  turner.join();
  EXPECT_TRUE(dir.Read("game.bd") == game);
  EXPECT_TRUE(dir.Read("preferences.txt") == preferences);
  EXPECT_TRUE(fs::is_symlink(picture));
  EXPECT_TRUE(fs::is_symlink(log) || fs::is_regular_file(log));
  RecordProperty("completed", completed);
}

TEST(SharedFoldersTest, LogLinkedToAPictureLeavesThePictureWhole) {
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    WorkDir dir;
    dir.CopyResources();
    dir.Write("old.bd", kOneCave);
    ASSERT_EQ(dir.Run({"old.bd"}).status, 0);
    const std::string picture = dir.Read("old_cave01.bmp");
    ExpectCompletePicture(picture, "old_cave01.bmp");
    fs::remove(dir.path() / kLogName);
    if (hard) {
      fs::create_hard_link(dir.path() / "old_cave01.bmp", dir.path() / kLogName);
    } else {
      fs::create_symlink("old_cave01.bmp", dir.path() / kLogName);
    }
    dir.Write("game.bd", kOneCave);
    const RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(dir.Read("old_cave01.bmp") == picture);
    EXPECT_EQ(dir.Read(kLogName).rfind(kLogHeader, 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / kLogName)));
  }
}

TEST(SharedFoldersTest, TwoRunsAtOnceInOneFolderEachEndWhole) {
  WorkDir reference;
  reference.CopyResources();
  reference.Write("preferences.txt", "ConvertAllLevels=on\n");
  reference.CopyFromSource("examples/crystal_depths.bd", "game.bd");
  ASSERT_EQ(reference.Run({"game.bd"}).status, 0);
  const std::string log = reference.Read(kLogName);
  const std::string page = reference.Read("game.html");
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", "ConvertAllLevels=on\n");
    dir.CopyFromSource("examples/crystal_depths.bd", "game.bd");
    const int first = dir.Start({"game.bd"});
    const int second = dir.Start({"game.bd"});
    const RunResult a = dir.Wait(first);
    const RunResult b = dir.Wait(second);
    EXPECT_EQ(a.status, 0) << a.console;
    EXPECT_EQ(b.status, 0) << b.console;
    EXPECT_EQ(a.console.find("written earlier"), std::string::npos);
    EXPECT_TRUE(dir.Read(kLogName) == log) << dir.Read(kLogName);
    EXPECT_TRUE(dir.Read("game.html") == page);
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  }
}

TEST(SharedFoldersTest, FileSizeLimitIsError11AndLeavesNothing) {
  if (Capture("command -v prlimit").empty()) GTEST_SKIP() << "no prlimit";
  const std::string binary = std::getenv("CAVALITH_BIN");
  struct Case {
    const char* limit;
    const char* error;  // with its detail line
  };
  // 300 kB stops the first picture (700 kB); 100 bytes stops the log's settings block, before
  // any picture: the log's error, and the earlier log stays.
  const Case cases[] = {
      {"300000", "Error: Creation of BMP pic failed!\ngame_cave01.bmp: File too large\n"},
      {"100", "Error: Writing of log file failed!\nCavalith_v1-2.log: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    WorkDir dir;
    dir.CopyShippedResources();
    dir.Write("game.bd", kOneCave);
    dir.Write(kLogName, "the earlier log\n");
    const std::string out =
        Capture("cd '" + dir.path().string() + "' && prlimit --fsize=" + c.limit + " '" + binary +
                "' game.bd </dev/null 2>&1; echo \"status $?\"");
    EXPECT_NE(out.find(c.error), std::string::npos) << out;
    EXPECT_NE(out.find("status 1\n"), std::string::npos) << out;
    EXPECT_FALSE(dir.Exists("game_cave01.bmp"));
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
    if (std::string(c.limit) == "100") {
      EXPECT_EQ(dir.Read(kLogName), "the earlier log\n");
    }
  }
}

TEST(SharedFoldersTest, FolderThatRefusesNewFilesKeepsEveryPicture) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which needs root";
  constexpr int kNobody = 65534;
  WorkDir dir;
  dir.CopyShippedResources();
  dir.Write("pics/game.bd", kThreeLevels);
  dir.Write("preferences.txt", std::string(kLargePictures) + "MessageDetails=on\n");
  ASSERT_EQ(dir.Run({"pics/game.bd"}).status, 0);
  const std::vector<std::string> pictures = {
      "pics/game_cave01_level1.bmp", "pics/game_cave01_level2.bmp", "pics/game_cave01_level3.bmp"};
  std::vector<std::string> earlier;
  for (const std::string& name : pictures) {
    earlier.push_back(dir.Read(name));
    // The pictures may be written by the user, their folder takes no new file of theirs.
    ASSERT_EQ(chown((dir.path() / name).c_str(), kNobody, kNobody), 0);
  }
  fs::remove(dir.path() / kLogName);  // the user's runs make their own
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir.path() / "pics", fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "to its end");
    const int pid = dir.Start({"pics/game.bd"}, "", kNobody);
    if (interrupted) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      kill(pid, SIGTERM);
    }
    const RunResult r = dir.Wait(pid);
    if (r.status == 127 && r.console.empty()) {
      GTEST_SKIP() << "the program cannot be started as another user from where it lies";
    }
    if (!interrupted) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.console.find("Error: Creation of BMP pic failed!\n"
                               "pics/game_cave01_level1.bmp: the folder refuses new files\n"),
                std::string::npos)
          << r.console;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_TRUE(dir.Read(pictures[i]) == earlier[i]) << pictures[i];
    }
    EXPECT_EQ(HiddenNames(dir.path() / "pics"), std::vector<std::string>{});
  }
}

TEST(SharedFoldersTest, FilesAtTemporaryNamesThatTheRunDidNotMakeSurviveAnInterrupt) {
  const std::vector<std::string> pictures = {"game_cave01_level1.bmp", "game_cave01_level2.bmp",
                                             "game_cave01_level3.bmp"};
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kThreeLevels);
    dir.Write("preferences.txt", kLargePictures);
    ASSERT_EQ(dir.Run({"game.bd"}).status, 0);
    const int pid = dir.Start({"game.bd"});
    // Planted at the names the run would take first for its pictures.
    std::vector<std::string> planted;
    for (const std::string& name : pictures) {
      for (const char* attempt : {"", "-1"}) {
        planted.push_back("." + name + "." + std::to_string(pid) + attempt + ".tmp");
        dir.Write(planted.back(), "planted");
      }
    }
    const bool seen = AwaitReplaced(dir.path() / pictures[0]);
    kill(pid, signal_number);
    const RunResult r = dir.Wait(pid);
    ASSERT_TRUE(seen);
    EXPECT_EQ(r.signal, signal_number);
    for (const std::string& name : planted) EXPECT_EQ(dir.Read(name), "planted") << name;
    EXPECT_EQ(HiddenNames(dir.path()).size(), planted.size());
    ExpectCompletePicture(dir.Read(pictures[0]), pictures[0]);
  }
}

TEST(SharedFoldersTest, StaleTemporaryFileOfAGoneRunIsRemovedByTheNextRun) {
  // A run holds a lock on each of its new files; one that nobody holds is stale, whatever
  // process its name gives (a process number may name another process, or one of another PID
  // namespace).
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kOneCave);
  const std::string gone = ".game_cave01.bmp.99999999.tmp";  // no such process
  const std::string gone_try = ".game_cave01.bmp.99999999-3.tmp";
  const std::string unheld = ".game_cave01.bmp." + std::to_string(getppid()) + ".tmp";
  const std::string held = ".game_cave01.bmp." + std::to_string(getpid()) + ".tmp";
  const std::string other_name = ".other.bmp.99999999.tmp";  // not a name of this run
  for (const std::string& name : {gone, gone_try, unheld, held, other_name}) {
    dir.Write(name, "left");
  }
  const int held_fd = open((dir.path() / held).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held_fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held_fd, F_OFD_SETLK, &lock), 0);
  const RunResult r = dir.Run({"game.bd"});
  close(held_fd);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_FALSE(dir.Exists(gone));
  EXPECT_FALSE(dir.Exists(gone_try));
  EXPECT_FALSE(dir.Exists(unheld));
  EXPECT_EQ(dir.Read(held), "left");
  EXPECT_EQ(dir.Read(other_name), "left");
}

TEST(SharedFoldersTest, AsRootALinkOfAnotherUserInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "the link must belong to another user, which needs root";
  // Another user: a user number the system knows no name for serves the kernel as well.
  constexpr uid_t kOtherUser = 54321;
  struct Case {
    uid_t owner;
    bool followed;
  };
  for (const Case c : {Case{kOtherUser, false}, Case{0, true}}) {
    SCOPED_TRACE(c.owner);
    WorkDir dir;
    dir.CopyShippedResources();
    dir.Write("shared/game.bd", kOneCave);
    dir.Write("victim.txt", "private");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    const fs::path link = dir.path() / "shared/game_cave01.bmp";
    fs::create_symlink("../victim.txt", link);
    ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
    const RunResult r = dir.Run({"shared/game.bd"});
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.followed) {
      EXPECT_EQ(r.status, 0) << r.console;
      ExpectCompletePicture(dir.Read("victim.txt"), "victim.txt");
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.console.find("Error: Creation of BMP pic failed!\n"
                       "shared/game_cave01.bmp: is a link of another user in a shared folder\n"),
        std::string::npos)
        << r.console;
    EXPECT_EQ(dir.Read("victim.txt"), "private");
  }
}

TEST(SharedFoldersTest, AsRootALinkOfAnotherUserOnTheWayInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "the link must belong to another user, which needs root";
  constexpr uid_t kOtherUser = 54321;
  struct Case {
    uid_t owner;
    bool followed;
  };
  // shared/sub leads to the folder elsewhere, where the cave file lies: the picture's name
  // passes through the link as a folder, not as its last part.
  for (const Case c : {Case{kOtherUser, false}, Case{0, true}}) {
    SCOPED_TRACE(c.owner);
    WorkDir dir;
    dir.CopyShippedResources();
    dir.Write("elsewhere/game.bd", kOneCave);
    fs::create_directory(dir.path() / "shared");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    const fs::path link = dir.path() / "shared/sub";
    fs::create_directory_symlink("../elsewhere", link);
    ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
    const RunResult r = dir.Run({"shared/sub/game.bd"});
    if (c.followed) {
      EXPECT_EQ(r.status, 0) << r.console;
      ExpectCompletePicture(dir.Read("elsewhere/game_cave01.bmp"), "elsewhere/game_cave01.bmp");
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(
                  "Error: Creation of BMP pic failed!\n"
                  "shared/sub/game_cave01.bmp: is a link of another user in a shared folder\n"),
              std::string::npos)
        << r.console;
    EXPECT_FALSE(dir.Exists("elsewhere/game_cave01.bmp"));
  }
}

TEST(SharedFoldersTest, NamesNearTheLongestWorkRunAfterRun) {
  // The picture's name takes the longest entry a folder allows (255 bytes), or its path comes
  // within about a hundred bytes of the longest path (4095 bytes).
  struct Case {
    int depth;  // folders of 250 bytes
    size_t base_length;
  };
  for (const Case c : {Case{0, 244}, Case{15, 244}}) {
    SCOPED_TRACE(c.depth);
    const int depth = c.depth;
    const std::string base(c.base_length, 'n');
    WorkDir dir;
    dir.CopyResources();
    std::string folder;
    for (int i = 0; i < depth; ++i) folder += std::string(250, 'f') + "/";
    dir.Write(folder + base + ".bd", kOneCave);
    for (int run = 0; run < 2; ++run) {
      const RunResult r = dir.Run({folder + base + ".bd"});
      EXPECT_EQ(r.status, 0) << r.console;
      ExpectCompletePicture(dir.Read(folder + base + "_cave01.bmp"), "picture");
      EXPECT_EQ(HiddenNames(dir.path() / folder), std::vector<std::string>{});
    }
  }
}

TEST(SharedFoldersTest, InterruptSentToAPngWorkerThreadIsNotTakenThere) {
  // The worker threads block the interruptions: one sent to a worker thread alone never runs
  // the handler there, so the run goes on and ends complete, with nothing left behind.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", "PictureFormat=png\nConvertAllLevels=on\n");
    dir.CopyFromSource("examples/crystal_depths.bd", "game.bd");
    const int pid = dir.Start({"game.bd"});
    int sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent == 0 && std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (const auto& task :
           fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const int tid = std::stoi(task.path().filename().string());
        if (tid == pid) continue;
        if (syscall(SYS_tgkill, pid, tid, SIGTERM) == 0) ++sent;
      }
      if (error) break;  // the run has ended
    }
    const RunResult r = dir.Wait(pid);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  }
}

TEST(SharedFoldersTest, EveryMemoryLimitEndsCompleteOrWithError40) {
  const std::string sanitizer = ProgramSanitizer();
  if (!sanitizer.empty()) GTEST_SKIP() << "the program is built with " << sanitizer;
  constexpr int64_t kKilobyte = 1024;
  for (const char* format : {"bmp", "png"}) {
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", std::string("PictureFormat=") + format + "\n");
    dir.Write("game.bd", kOneCave);
    bool completed = false;
    for (int64_t limit = 4096 * kKilobyte; limit <= 16384 * kKilobyte && !completed;
         limit += 32 * kKilobyte) {
      SCOPED_TRACE(std::string(format) + " " + std::to_string(limit / kKilobyte) + " kB");
      const RunResult r = dir.Wait(dir.Start({"game.bd"}, "", -1, limit));
      ASSERT_EQ(r.signal, 0) << r.errors;
      if (r.status == 127 && r.console.empty()) continue;  // the system could not load it
      EXPECT_EQ(r.errors, "");
      completed = r.status == 0;
      if (completed) break;
      EXPECT_EQ(r.status, 1);
      const std::string end = "Error: Out of memory!\nPress ENTER to exit.\n";
      ASSERT_GE(r.console.size(), end.size()) << r.console;
      EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
    }
    EXPECT_TRUE(completed) << format << ": no limit up to 16 MB let the run complete";
  }
}

}  // namespace
}  // namespace cavalith_e2e
