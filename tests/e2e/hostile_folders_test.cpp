// Outputs that hold against what the run meets in hostile or shared folders: an interruption
// that lands in the middle of a link or a rename, folders that refuse the removal of a file,
// temporary files of runs in other PID namespaces, another user's pipes, and set-ID bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

// The words that run the program under strace with the fault given (see strace's -e inject),
// tracing linkat only. A leak check (of a sanitizer build) cannot run under a tracer: it is off.
std::vector<std::string> UnderStrace(const std::string& inject) {
  return {"env",
          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
          "strace",
          "-f",
          "-qq",
          "-o",
          "/dev/null",
          "-e",
          "trace=linkat",
          "-e",
          "inject=" + inject};
}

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
// nothing is left, and the earlier file of the name is whole. First the picture, then the log,
// whose link comes last, after the picture's and the page's, as the log takes the earlier log's
// name only once complete.
TEST(HostileFoldersTest, InterruptDuringTheLinkLeavesNoTemporaryFile) {
  if (!HaveCommand("strace")) GTEST_SKIP() << "no strace";
  for (const int link : {1, 3}) {
    const bool log = link == 3;
    SCOPED_TRACE(log ? "the log's link" : "the picture's link");
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kOneCave);
    ASSERT_EQ(dir.Run({"game.bd"}).status, 0);
    const std::string picture = dir.Read("game_cave01.bmp");
    dir.Write(kLogName, dir.Read(kLogName) + "the earlier run's last line\n");
    const std::string earlier_log = dir.Read(kLogName);
    const int strace =
        dir.Start({"game.bd"}, "", -1, 0,
                  UnderStrace("linkat:delay_exit=500000:when=" + std::to_string(link)));
    const int pid = AwaitTemporaryName(dir.path(), log ? kLogName : "game_cave01.bmp");
    ASSERT_GT(pid, 0) << "no temporary name showed";
    kill(pid, SIGINT);
    dir.Wait(strace);
    EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
    ExpectCompletePicture(dir.Read("game_cave01.bmp"), "game_cave01.bmp");
    EXPECT_TRUE(dir.Read("game_cave01.bmp") == picture);
    // The interruption is handled once the name is in place: the log, if it was the one linked,
    // is this run's whole log; otherwise the run ended before its log was complete.
    const std::string log_now = dir.Read(kLogName);
    if (log) {
      EXPECT_EQ(log_now.substr(log_now.size() - 26), "HTML output file written.\n");
    } else {
      EXPECT_TRUE(log_now == earlier_log) << log_now;
    }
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
  const int held =
      dir.Start({"game.bd"}, "", -1, 0, UnderStrace("linkat:delay_exit=2000000:when=1"));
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

// A pipe at an output's name is written in place, but one that nobody reads is an error at
// once, not a run that waits for ever; another user's pipe or device in a sticky folder that
// every user may write is refused as their links are, read or not. The picture's, the page's
// and the log's names.
TEST(HostileFoldersTest, PipesThatNobodyReadsOrOfAnotherUserAreErrors) {
  constexpr uid_t kOtherUser = 54321;
  struct Case {
    const char* name;  // of the pipe or device, below the working directory
    bool other_user;
    bool device;  // a device like /dev/null (written in place when it is the user's own)
    const char* error;
  };
  const Case cases[] = {
      {"shared/game_cave01.bmp", false, false, "Error: Creation of BMP pic failed!\n"},
      {"shared/game.html", false, false, "Error: Creation of HTML file failed!\n"},
      {kLogName, false, false, "Error: Creation of log file failed!\n"},
      {"shared/game_cave01.bmp", true, false, "Error: Creation of BMP pic failed!\n"},
      {"shared/game.html", true, false, "Error: Creation of HTML file failed!\n"},
      {"shared/game_cave01.bmp", true, true, "Error: Creation of BMP pic failed!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.other_user ? " of another user" : "") +
                 (c.device ? " (a device)" : ""));
    if (c.other_user && geteuid() != 0) continue;  // the pipe must be another user's
    WorkDir dir;
    dir.CopyShippedResources();
    dir.Write("shared/game.bd", kOneCave);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    const fs::path made = dir.path() / c.name;
    if (c.device) {
      ASSERT_EQ(mknod(made.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // /dev/null's numbers
    } else {
      ASSERT_EQ(mkfifo(made.c_str(), 0666), 0);
    }
    if (c.other_user) {
      ASSERT_EQ(lchown(made.c_str(), kOtherUser, kOtherUser), 0);
    }
    const RunResult r = dir.Run({"shared/game.bd"}, "", 10);
    EXPECT_EQ(r.status, 1) << "a run that waits is killed after 10 s";
    const std::string reason = c.other_user
                                   ? "is a pipe or device of another user in a shared folder"
                                   : "is a pipe that nobody reads";
    EXPECT_NE(r.console.find(c.error + std::string(c.name) + ": " + reason + "\n"),
              std::string::npos)
        << r.console;
  }
}

// A pipe that is read takes the picture whole, as before: only the open does not wait.
TEST(HostileFoldersTest, PipeThatIsReadTakesThePicture) {
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kOneCave);
  dir.Write("preferences.txt", dir.Read("preferences.txt") + "\nMakeHTML=off\n");
  const fs::path pipe = dir.path() / "game_cave01.bmp";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
  // Read and write: the reader is there before the run, and never sees the pipe's end.
  const int reader = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string bytes;
  std::thread drain([&] {
    char buffer[65536];
    while (bytes.size() < 54 || bytes.size() < U32At(bytes, 2)) {
      struct pollfd ready = {reader, POLLIN, 0};
      if (poll(&ready, 1, 10000) != 1) break;  // nothing for 10 s: the run wrote nothing more
      const ssize_t got = read(reader, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  });
  const RunResult r = dir.Run({"game.bd"}, "", 10);
  drain.join();
  close(reader);
  EXPECT_EQ(r.status, 0) << r.console;
  ExpectCompletePicture(bytes, "the pipe's bytes");
}

// A pipe named as the cave file is read as a stream, as it comes, by a conversion, a collection
// and a check alike: the same pictures as from a file of that name, and no wait once the writer
// has closed it.
TEST(HostileFoldersTest, PipeNamedAsTheCaveFileIsReadAsAStream) {
  WorkDir plain;
  plain.CopyResources();
  plain.Write("piped.bd", kOneCave);
  ASSERT_EQ(plain.Run({"piped.bd"}).status, 0);
  const std::string picture = plain.Read("piped_cave01.bmp");
  ASSERT_FALSE(picture.empty());
  const std::vector<std::vector<std::string>> forms = {
      {"piped.bd"}, {"--collection", "piped.bd"}, {"--check", "piped.bd"}};
  for (const std::vector<std::string>& args : forms) {
    SCOPED_TRACE(args.front());
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", dir.Read("preferences.txt") + "\nMakeHTML=off\n");
    const fs::path pipe = dir.path() / "piped.bd";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // The game in pieces with pauses between them, as a program that makes it writes it.
    std::thread writer([&] {
      // Opened once the run reads it, for at most 10 s: a run that never opens it fails alone.
      int out = -1;
      for (int tries = 0; out < 0 && tries < 1000; ++tries) {
        out = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (out < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (out < 0) return;
      fcntl(out, F_SETFL, 0);
      const std::string game = kOneCave;
      for (size_t at = 0; at < game.size(); at += 16) {
        const std::string piece = game.substr(at, 16);
        if (write(out, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      close(out);
    });
    const RunResult r = dir.Run(args, "", 10);
    writer.join();
    EXPECT_EQ(r.status, 0) << r.console;
    if (args.front() == "--check") {
      EXPECT_NE(r.console.find("Checked 1 file: 0 warnings, 0 errors.\n"), std::string::npos)
          << r.console;
    } else {
      EXPECT_TRUE(dir.Read("piped_cave01.bmp") == picture) << "not the picture of the file";
    }
  }
}

// A socket or a device with a cave file's name in a folder given to a collection is never
// opened (a device like /dev/zero would be read for ever): it is reported as not converted,
// with its reason, and the games beside it are converted.
TEST(HostileFoldersTest, SocketOrDeviceInACollectionsFolderIsNotConvertedAndNeverOpened) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "a device" : "a socket");
    if (device && geteuid() != 0) continue;  // making a device needs root
    WorkDir dir;
    dir.CopyShippedResources();  // the detail lines on
    dir.Write("preferences.txt", dir.Read("preferences.txt") + "\nMakeHTML=off\n");
    dir.Write("games/a.bd", kOneCave);
    dir.Write("games/c.bd",
              std::string(kOneCave).replace(std::string(kOneCave).find("Hostile"), 7, "Beside"));
    const fs::path odd = dir.path() / "games/b.bd";
    int socket_fd = -1;
    if (device) {
      ASSERT_EQ(mknod(odd.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);  // /dev/zero's numbers
    } else {
      socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(socket_fd, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      ASSERT_LT(odd.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, odd.c_str());
      ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const RunResult r = dir.Run({"--collection", "games"}, "", 30);
    if (socket_fd >= 0) close(socket_fd);
    EXPECT_EQ(r.status, 1) << "a run that waits is killed after 30 s";
    EXPECT_NE(r.console.find("Error: Input file not found!\n"
                             "games/b.bd: is a pipe, a socket or a device, not a cave file\n"),
              std::string::npos)
        << r.console;
    const std::string end =
        "Not converted: games/b.bd (Error: Input file not found!)\nConverted 2 of 3 games.\n";
    ASSERT_GE(r.console.size(), end.size()) << r.console;
    EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
    EXPECT_TRUE(dir.Exists("games/a_cave01.bmp"));
    EXPECT_TRUE(dir.Exists("games/c_cave01.bmp"));
    EXPECT_FALSE(dir.Exists("games/b_cave01.bmp"));
  }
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
      if (c.folder[0] == '\0') {
        EXPECT_TRUE(dir.Read(kLogName) == log);
      }
    }
  }
}

}  // namespace
}  // namespace cavalith_e2e
