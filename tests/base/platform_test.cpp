// The platform unit: names in any letters and of any length reach the same file through every
// call, and a failed call gives the system's reason.
#include "base/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "base/platform_windows.h"
#else
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/platform_names.h"
#include "test_support.h"

namespace cavalith {
namespace {

class PlatformTest : public CavalithTest {
 protected:
  // Writes bytes as a new file and puts it at name, replacing what is there, as an output is
  // made; 0 or the reason it could not.
  static Failure Put(const std::string& name, const std::string& bytes) {
    FilePlace place;
    if (const Failure reason = LookAtName(name, place); reason) return reason;
    NewFile made;
    Failure reason = CreateFileBeside(place, made);
    if (!reason) {
      const bool written = std::fwrite(bytes.data(), 1, bytes.size(), made.File) == bytes.size();
      reason =
          !written || std::fflush(made.File) != 0 ? LastStreamError() : PutInPlace(place, made);
    }
    DiscardNewFile(place, made);
    ReleasePlace(place);
    return reason;
  }
  static bool Create(const std::string& name, const std::string& bytes) {
    return !Put(name, bytes);
  }
  // The whole file name as OpenFile reads it; "(none)" when it cannot be opened.
  static std::string Read(const std::string& name) {
    std::FILE* file = nullptr;
    if (OpenFile(name, "rb", file)) return "(none)";
    std::string bytes;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
  }
  // A folder path of more than 300 characters below the working directory, made.
  static std::string LongFolder() {
    std::string folder = ".";
    for (int i = 0; i < 6; ++i) {
      folder += "/" + std::string(50, static_cast<char>('a' + i));
      std::filesystem::create_directory(PathFromName(folder));
    }
    return folder;
  }
};

// Every call of the unit reaches the one file of a name: created, found, identified, read,
// replaced, written in place.
TEST_F(PlatformTest, NamesInAnyLettersAndOfAnyLength) {
  const std::string long_folder = LongFolder();
  std::filesystem::create_directory(PathFromName("Spiele \xC3\xB6"));
  const std::vector<std::string> names = {
      "plain.txt",
      "H\xC3\xB6hle \xC3\xB6.bd",                             // Höhle ö.bd
      "\xD0\xBF\xD0\xB5\xD1\x89\xD0\xB5\xD1\x80\xD0\xB0.bd",  // пещера.bd
      "\xE6\xB4\x9E\xE7\xAA\x9F \xE2\x82\xAC.bd",             // 洞窟 €.bd
      "Spiele \xC3\xB6/\xE6\xB4\x9E\xE7\xAA\x9F.bd",
      long_folder + "/" + std::string(60, 'z') + ".bd",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(NameExists(name));
    ASSERT_TRUE(Create(name, "first"));
    EXPECT_TRUE(NameExists(name));
    EXPECT_FALSE(IsFolder(name));
    FilePlace place;
    ASSERT_FALSE(LookAtName(name, place));
    EXPECT_EQ(place.Kind, FileKind::kRegular);
    EXPECT_TRUE(IsPlaceWritable(place));
    ReleasePlace(place);
    EXPECT_EQ(Read(name), "first");
    FileId id, again;
    ASSERT_TRUE(GetFileId(name, id));
    ASSERT_TRUE(GetFileId("./" + name, again));
    EXPECT_TRUE(id == again);

    ASSERT_TRUE(Create(name, "second"));
    EXPECT_EQ(Read(name), "second");
    FileId replaced;
    ASSERT_TRUE(GetFileId(name, replaced));
    EXPECT_FALSE(replaced == id) << "a new file, not the old one written over";
    std::FILE* in_place = nullptr;
    ASSERT_FALSE(OpenFile(name, "wb", in_place));
    EXPECT_GE(std::fputs("third", in_place), 0);
    EXPECT_EQ(std::fclose(in_place), 0);
    EXPECT_EQ(Read(name), "third");
    std::filesystem::remove(PathFromName(name));
    EXPECT_FALSE(NameExists(name));
    EXPECT_EQ(Read(name), "(none)");
  }
  for (const std::filesystem::path& folder :
       {std::filesystem::path("."), PathFromName("Spiele \xC3\xB6")}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file is left";
    }
  }
  EXPECT_TRUE(IsFolder(long_folder));
  EXPECT_TRUE(IsFolder("Spiele \xC3\xB6"));
  EXPECT_TRUE(IsFolder("."));
}

// The reason of a failed open names what went wrong, as on every system.
TEST_F(PlatformTest, ReasonsOfFailedOpens) {
  ASSERT_TRUE(Create("present.txt", ""));
  std::filesystem::create_directory("folder");
  struct Case {
    std::string name;
    const char* mode;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.txt", "rb", "No such file or directory"},
      {"no such folder/missing.txt", "wb", "No such file or directory"},
      {"", "rb", "No such file or directory"},
      // Said differently by each file system on Windows.
      {std::string(300, 'n') + ".txt", "rb", kPosixSystem ? "File name too long" : nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason == nullptr) continue;
    std::FILE* file = nullptr;
    const Failure error = OpenFile(c.name, c.mode, file);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(FailureReason(error), c.reason);
    EXPECT_EQ(IsNoSuchFile(error), std::string(c.reason) == "No such file or directory");
  }
  // The program's own failures, in the same words on every system.
  EXPECT_EQ(FailureReason(NoSuchFileError()), "No such file or directory");
  EXPECT_EQ(FailureReason(IsAFolderError()), "Is a directory");
  EXPECT_EQ(FailureReason(AccessDeniedError()), "Permission denied");
  EXPECT_EQ(FailureReason(InvalidNameError()), "Invalid argument");
  EXPECT_TRUE(IsNoSuchFile(NoSuchFileError()));
  EXPECT_TRUE(IsAccessDenied(AccessDeniedError()));
  EXPECT_FALSE(IsAccessDenied(NoSuchFileError()));
  EXPECT_FALSE(IsNoSuchFile(Failure()));
  // A failure in the program's own words: a failure by them alone, told by them over the
  // system's code beneath, which callers still tell apart.
  struct Own {
    Failure failure;
    const char* reason;
    bool no_such_file;
  } const own[] = {
      {Failure("is an output written earlier in this run"),
       "is an output written earlier in this run", false},
      {Failure("not there; nor installed", NoSuchFileError().Code()), "not there; nor installed",
       true},
  };
  for (const Own& c : own) {
    EXPECT_TRUE(c.failure) << c.reason;
    EXPECT_EQ(FailureReason(c.failure), c.reason);
    EXPECT_EQ(IsNoSuchFile(c.failure), c.no_such_file) << c.reason;
  }
  EXPECT_FALSE(Failure(""));
  // A C library stream's failure: what the call just made left.
  std::FILE* file = nullptr;
  ASSERT_FALSE(OpenFile("present.txt", "rb", file));
  errno = 0;
  EXPECT_EQ(std::fputc('x', file), EOF);  // not open for writing
  const Failure stream_error = LastStreamError();
  std::fclose(file);
  EXPECT_TRUE(stream_error);
  EXPECT_NE(FailureReason(stream_error), "Success");
}

// The names of temporary files, built on one system and read back on any: the leaf and the
// process, a further attempt, and a short name where the leaf's would be too long.
TEST(TemporaryNamesTest, BuiltAndReadBack) {
  const std::string longest(255 - std::string(".").size() - std::string(".4294967295.tmp").size(),
                            'l');
  struct Case {
    std::string leaf;
    uint64_t process;
    int attempt;
    std::string name;
    std::string read_leaf;  // as read back
  };
  const Case cases[] = {
      {"g_cave01.bmp", 4321, 0, ".g_cave01.bmp.4321.tmp", "g_cave01.bmp"},
      {"g_cave01.bmp", 4321, 7, ".g_cave01.bmp.4321-7.tmp", "g_cave01.bmp"},
      {"Cavalith_v1-2.log", 1, 0, ".Cavalith_v1-2.log.1.tmp", "Cavalith_v1-2.log"},
      {"a.b.c", 4294967295u, 0, ".a.b.c.4294967295.tmp", "a.b.c"},
      {longest, 4294967295u, 0, "." + longest + ".4294967295.tmp", longest},
      {longest + "x", 4294967295u, 0, ".cavalith.4294967295.tmp", "cavalith"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = TemporaryLeaf(c.leaf, c.process, c.attempt);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(name.size(), 255u);
    std::string leaf;
    uint64_t process = 0;
    ASSERT_TRUE(ParseTemporaryLeaf(name, leaf, process));
    EXPECT_EQ(leaf, c.read_leaf);
    EXPECT_EQ(process, c.process);
  }
  // Names of other files stay theirs.
  for (const char* other :
       {"g_cave01.bmp", ".g_cave01.bmp", ".g_cave01.bmp.tmp", ".g_cave01.bmp.12a.tmp",
        ".g_cave01.bmp.12-.tmp", ".g_cave01.bmp.12-x.tmp", "g_cave01.bmp.12.tmp", "..12.tmp",
        ".g.123456789012.tmp", ".g.12.tmp~"}) {
    SCOPED_TRACE(other);
    std::string leaf;
    uint64_t process = 0;
    EXPECT_FALSE(ParseTemporaryLeaf(other, leaf, process));
  }
}

// Positions past 2 GiB and past 4 GiB in a stream are read and set as they are (a sparse file,
// which costs no room).
TEST_F(PlatformTest, StreamPositionsPastTwoGibibytes) {
  constexpr int64_t kGibibyte = int64_t{1} << 30;
  ASSERT_TRUE(Create("big.txt", "start\n"));
  std::error_code error;
  std::filesystem::resize_file(PathFromName("big.txt"), 5 * kGibibyte, error);
  if (error) GTEST_SKIP() << "no file of 5 GiB here: " << error.message();
  std::FILE* file = nullptr;
  ASSERT_FALSE(OpenFile("big.txt", "rb", file));
  for (const int64_t position : {int64_t{6}, 2 * kGibibyte + 1, 3 * kGibibyte, 5 * kGibibyte - 1}) {
    SCOPED_TRACE(position);
    ASSERT_FALSE(SetStreamPosition(file, position));
    int64_t at = -1;
    EXPECT_FALSE(StreamPosition(file, at));
    EXPECT_EQ(at, position);
    EXPECT_EQ(std::fgetc(file), 0);
    EXPECT_FALSE(StreamPosition(file, at));
    EXPECT_EQ(at, position + 1);
  }
  ASSERT_FALSE(SetStreamPosition(file, 0));
  EXPECT_EQ(std::fgetc(file), 's');
  std::fclose(file);
}

#ifndef _WIN32

// New files in flight on several threads at once: an interruption, whichever thread takes it,
// removes the temporary name of each, and the files of the names stay whole.
TEST_F(PlatformTest, InterruptRemovesTheTemporaryNamesOfEveryThread) {
  constexpr int kThreads = 8;
  const std::string bytes(256 * 1024, 'p');
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string folder = "round" + std::to_string(round);
    std::filesystem::create_directory(folder);
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_TRUE(Create(folder + "/file" + std::to_string(t) + ".bmp", bytes));
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallInterruptHandlers();
      std::vector<std::thread> writers;
      for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
          for (;;) Put(folder + "/file" + std::to_string(t) + ".bmp", bytes);
        });
      }
      for (std::thread& writer : writers) writer.join();
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + round % 7));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.front(), '.')
          << "left: " << name << " links " << std::filesystem::hard_link_count(entry.path());
      EXPECT_EQ(std::filesystem::file_size(entry.path()), bytes.size()) << name;
    }
  }
}

#endif  // _WIN32

#ifdef _WIN32

// Names reach the system in UTF-16: from UTF-8 when they are valid UTF-8, else from the ANSI
// code page, as the 8-bit names of old files are.
TEST_F(PlatformTest, WideNames) {
  struct Case {
    std::string name;
    std::wstring wide;
  };
  const Case cases[] = {
      {"plain.bd", L"plain.bd"},
      {"H\xC3\xB6hle \xC3\xB6.bd", L"H\u00F6hle \u00F6.bd"},
      {"\xE6\xB4\x9E\xE7\xAA\x9F \xE2\x82\xAC.bd", L"\u6D1E\u7A9F \u20AC.bd"},
      {"\xF0\x9F\x98\x80.bd", L"\U0001F600.bd"},  // beyond 16 bits: a surrogate pair
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(WideFromName(c.name, false) == c.wide);
    EXPECT_EQ(Utf8FromWide(c.wide), c.name);
  }
  // Not UTF-8 (a lone F6, an overlong "/", a surrogate half): the ANSI code page.
  for (const std::string name : {"H\xF6hle.bd",
                                 "a\xC0\xAF"
                                 "b",
                                 "\xED\xA0\x80.bd"}) {
    SCOPED_TRACE(name);
    wchar_t ansi[64];
    const int count =
        ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), ansi, 64);
    EXPECT_TRUE(WideFromName(name, false) == std::wstring(ansi, count));
  }
  // A long name gets the prefix of an absolute long name; a short one stays as it is.
  const std::wstring long_name = WideFromName(std::string(300, 'x'), true);
  EXPECT_EQ(long_name.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(long_name.substr(long_name.size() - 301), L"\\" + std::wstring(300, L'x'));
  EXPECT_TRUE(WideFromName("a/b.bd", true) == L"a/b.bd");
}

// A console text may mix a UTF-8 name with the 8-bit texts of an old file: each part shows as
// what it is.
TEST_F(PlatformTest, ConsoleTexts) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is not 1252";
  struct Case {
    std::string text;
    std::wstring wide;
  };
  const Case cases[] = {
      {"Name of BD game: H\xF6hle.", L"Name of BD game: H\u00F6hle."},
      {"H\xC3\xB6hle.bd:3: \"\xD6\" in column 1", L"H\u00F6hle.bd:3: \"\u00D6\" in column 1"},
      {"\xE2\x82\xAC \x80 \xE2\x82", L"\u20AC \u20AC \u00E2\u201A"},  // 1252: 80 is the euro
      {"\xF0\x9F\x98\x80 \xC0\xAF", L"\U0001F600 \u00C0\u00AF"},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(WideFromText(c.text) == c.wide);
  }
}

// An old 8-bit name, in the ANSI code page, and its UTF-8 spelling are one file.
TEST_F(PlatformTest, EightBitNamesInTheAnsiCodePage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is not 1252";
  ASSERT_TRUE(Create("H\xF6hle.bd", "old"));
  EXPECT_EQ(Read("H\xC3\xB6hle.bd"), "old");
  EXPECT_TRUE(NameExists("H\xC3\xB6hle.bd"));
  FileId eight_bit, utf8;
  ASSERT_TRUE(GetFileId("H\xF6hle.bd", eight_bit));
  ASSERT_TRUE(GetFileId("H\xC3\xB6hle.bd", utf8));
  EXPECT_TRUE(eight_bit == utf8);
}

// A file that another program holds open is replaced as on POSIX systems where the holder lets
// it be removed, and nothing is left beside it once the holder lets go; where it does not, the
// file stays and the reason says so.
TEST_F(PlatformTest, FileHeldOpenByAnotherProgram) {
  struct Case {
    DWORD share;
    bool replaced;
  };
  for (const Case c :
       {Case{FILE_SHARE_READ, false}, Case{FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        Case{FILE_SHARE_READ | FILE_SHARE_DELETE, true},
        Case{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true}}) {
    SCOPED_TRACE(c.share);
    ASSERT_TRUE(Create("game.html", "old"));
    const HANDLE held = ::CreateFileW(L"game.html", GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Failure reason = Put("game.html", "new");
    // The holder still reads what it opened.
    char bytes[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(::ReadFile(held, bytes, sizeof bytes, &got, nullptr));
    EXPECT_EQ(std::string(bytes, got), "old");
    ::CloseHandle(held);
    if (c.replaced) {
      EXPECT_FALSE(reason) << FailureReason(reason);
      EXPECT_EQ(Read("game.html"), "new");
    } else {
      EXPECT_EQ(FailureReason(reason), "In use by another program");
      EXPECT_EQ(Read("game.html"), "old");
    }
    EXPECT_EQ(Names(), std::set<std::string>{"game.html"});
  }
}

// A run's own new file, put in place and still open (as the log is for the whole run), can be
// replaced by a second run at once.
TEST_F(PlatformTest, SecondRunReplacesAFileTheFirstHoldsOpen) {
  FilePlace place;
  ASSERT_FALSE(LookAtName("run.log", place));
  NewFile first;
  ASSERT_FALSE(CreateFileBeside(place, first));
  ASSERT_FALSE(PutInPlace(place, first));
  ReleasePlace(place);
  EXPECT_GE(std::fputs("first run", first.File), 0);
  EXPECT_EQ(std::fflush(first.File), 0);
  EXPECT_FALSE(Put("run.log", "second run"));
  EXPECT_GE(std::fputs(", more", first.File), 0);  // the first run goes on writing
  EXPECT_EQ(std::fclose(first.File), 0);
  EXPECT_EQ(Read("run.log"), "second run");
  EXPECT_EQ(Names(), std::set<std::string>{"run.log"});
}

#endif  // _WIN32

// The workers a run starts follow the processors the process may use, not the machine's: under
// "taskset -c 0" or in a container of two CPUs, one per CPU of those.
TEST(ProcessorsTest, UsableProcessorsFollowTheAffinity) {
  const size_t usable = UsableProcessorCount();
  EXPECT_GE(usable, 1u);
#ifdef __linux__
  cpu_set_t old_set;
  ASSERT_EQ(sched_getaffinity(0, sizeof old_set, &old_set), 0);
  EXPECT_EQ(usable, static_cast<size_t>(CPU_COUNT(&old_set)));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &old_set)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessorCount(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof old_set, &old_set), 0);
#endif
}

}  // namespace
}  // namespace cavalith
