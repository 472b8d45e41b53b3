// Output files: which names may be written, and that a file is replaced only when complete.
#include "base/output_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <vector>

#include "base/messages.h"
#include "driver/run_sequence.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

namespace fs = std::filesystem;

class OutputFilesTest : public CavalithTest {
 protected:
  // Writes text as the output name, all through; the error code it ended with, or -1.
  static int WriteOutput(const std::string& name, const std::string& text, int code = 11) {
    return ErrorCodeOf([&] {
      std::FILE* file = BeginOutputFile(name, code);
      if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) OutputFileFailed();
      FinishOutputFile();
    });
  }
};

TEST_F(OutputFilesTest, RunInputFilesAreRecognisedThroughLinks) {
  WriteFile("preferences.txt", "");
  WriteFile("mine.txt", "");
  WriteFile("game.bd", "");
  WriteFile("html_structure.txt", "");
  WriteFile("other.bmp", "");
  Settings.GraphicsFile = "mine.txt";
  InputFileName = "./game.bd";
  std::vector<std::string> inputs = {"preferences.txt", "./mine.txt", "game.bd"};
  ASSERT_TRUE(MakeHardLink("html_structure.txt", "hard.html"));
  inputs.push_back("hard.html");
  if (kPosixSystem) {
    ASSERT_TRUE(MakeSymlink("game.bd", "link.bmp"));
    inputs.push_back("link.bmp");
  }
  for (const std::string& name : inputs) {
    EXPECT_TRUE(IsRunInputFile(name)) << name;
  }
  for (const char* name : {"other.bmp", "missing.bmp", "graphics_original.txt"}) {
    EXPECT_FALSE(IsRunInputFile(name)) << name;
  }
}

// Every name that may not or cannot be written ends with the writer's error, leaves what it
// names as it was and leaves no temporary file.
TEST_F(OutputFilesTest, RefusedNamesEndWithTheErrorAndTouchNothing) {
  using std::string_literals::operator""s;
  OpenTestLog();
  WriteFile("game.bd", "cave file");
  InputFileName = "game.bd";
  ASSERT_EQ(WriteOutput("earlier.bmp", "earlier"), -1);
  ASSERT_TRUE(MakeHardLink("earlier.bmp", "earlier_hard.bmp"));
  fs::create_directory("folder.bmp");
  std::vector<std::string> refused = {"game.bd",          kLogFileName, "earlier.bmp",
                                      "earlier_hard.bmp", "folder.bmp", "no_folder/x.bmp",
                                      "pic\0.bmp"s};
  if (kPosixSystem) {
    ASSERT_TRUE(MakeSymlink("game.bd", "input_link.bmp"));
    ASSERT_TRUE(MakeSymlink(kLogFileName, "log_link.html"));
    ASSERT_TRUE(MakeSymlink("earlier.bmp", "earlier_link.bmp"));
    ASSERT_TRUE(MakeSymlink("loop_b.bmp", "loop_a.bmp"));
    ASSERT_TRUE(MakeSymlink("loop_a.bmp", "loop_b.bmp"));
    refused.insert(refused.end(),
                   {"input_link.bmp", "log_link.html", "earlier_link.bmp", "loop_a.bmp"});
  }
  const std::string log_before = ReadFile(kLogFileName);
  const std::set<std::string> names_before = Names();

  for (const std::string& name : refused) {
    EXPECT_EQ(WriteOutput(name, "new", 24), 24) << name;
  }
  EXPECT_EQ(ReadFile("game.bd"), "cave file");
  EXPECT_EQ(ReadFile("earlier.bmp"), "earlier");
  EXPECT_EQ(Names(), names_before);
  // The log holds the errors, after what it held: it was never written over.
  EXPECT_EQ(ReadFile(kLogFileName).compare(0, log_before.size(), log_before), 0);
}

TEST_F(OutputFilesTest, WriteProtectedFileIsRefused) {
  if (MayWriteAnyFile()) GTEST_SKIP() << "root may write any file";
  WriteFile("kept.bmp", "old");
  fs::permissions("kept.bmp", fs::perms::owner_read);
  EXPECT_EQ(WriteOutput("kept.bmp", "new"), 11);
  EXPECT_EQ(ReadFile("kept.bmp"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{"kept.bmp"}));
  fs::permissions("kept.bmp", fs::perms::owner_all);  // a read-only file is kept from removal
}

TEST_F(OutputFilesTest, FileIsReplacedOnlyWhenComplete) {
  WriteFile("pic.bmp", "old picture");
  fs::permissions("pic.bmp",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::FILE* file = BeginOutputFile("pic.bmp", 11);
  ASSERT_NE(file, nullptr);
  ASSERT_GE(std::fputs("new picture", file), 0);
  std::fflush(file);
  // While it is written the old file stands. The new bytes sit in a file without a name where
  // the system has such files, else in one hidden file beside it.
  EXPECT_EQ(ReadFile("pic.bmp"), "old picture");
  std::set<std::string> names = Names();
  names.erase("pic.bmp");
  if (kLinuxSystem) {
    EXPECT_EQ(names, std::set<std::string>{});
  } else {
    ASSERT_EQ(names.size(), 1u);
    const std::string temporary = *names.begin();
    EXPECT_EQ(temporary.rfind(".pic.bmp.", 0), 0u) << temporary;
  }
  FinishOutputFile();
  EXPECT_EQ(ReadFile("pic.bmp"), "new picture");
  EXPECT_EQ(Names(), (std::set<std::string>{"pic.bmp"}));
  if (kPosixSystem) {  // the replaced file's mode carries over
    EXPECT_EQ(fs::status("pic.bmp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
}

TEST_F(OutputFilesTest, DiscardedOutputLeavesTheEarlierFile) {
  WriteFile("page.html", "old page");
  std::FILE* file = BeginOutputFile("page.html", 24);
  std::fputs("half a pa", file);
  std::fflush(file);
  DiscardOutputFile();
  EXPECT_EQ(ReadFile("page.html"), "old page");
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html"}));
  // A failed write likewise, with the writer's error.
  file = BeginOutputFile("new.html", 24);
  EXPECT_EQ(ErrorCodeOf([] { OutputFileFailed(); }), 24);
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html"}));
}

TEST_F(OutputFilesTest, LinkKeepsPointingAtTheNewContent) {
  SKIP_WITHOUT_POSIX();
  fs::create_directory("pictures");
  WriteFile("pictures/real.bmp", "old");
  ASSERT_TRUE(MakeSymlink("pictures/real.bmp", "pic.bmp"));
  ASSERT_TRUE(MakeSymlink("pictures/new.bmp", "dangling.bmp"));
  std::FILE* file = BeginOutputFile("pic.bmp", 11);
  std::fputs("new", file);
  std::fflush(file);
  // The new file lies beside the target (unnamed where the system allows).
  EXPECT_EQ(Names("pictures").size(), kLinuxSystem ? 1u : 2u);
  FinishOutputFile();
  EXPECT_EQ(WriteOutput("dangling.bmp", "made"), -1);
  EXPECT_TRUE(fs::is_symlink("pic.bmp"));
  EXPECT_TRUE(fs::is_symlink("dangling.bmp"));
  EXPECT_EQ(ReadFile("pictures/real.bmp"), "new");
  EXPECT_EQ(ReadFile("pictures/new.bmp"), "made");
  EXPECT_EQ(Names("pictures"), (std::set<std::string>{"real.bmp", "new.bmp"}));
  EXPECT_EQ(Names(), (std::set<std::string>{"pictures", "pic.bmp", "dangling.bmp"}));
}

TEST_F(OutputFilesTest, ReservedRoomNeverChangesTheBytes) {
  // The size told ahead is only room: whatever it says, the file holds what was written, over a
  // new name, over an old file, and through a device written in place.
  const std::string text(5000, 'p');
  struct Case {
    const char* name;
    uint64_t reserved;
  };
  const Case cases[] = {{"none.bmp", 0},        {"exact.bmp", 5000},   {"less.bmp", 10},
                        {"more.bmp", 1u << 20}, {"old.bmp", 1u << 20}, {"huge.bmp", ~uint64_t{0}}};
  WriteFile("old.bmp", std::string(9000, 'o'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorCodeOf([&] {
                PendingOutputFile file(c.name, 11);
                file.Reserve(c.reserved);
                ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.File()), text.size());
                file.Commit();
              }),
              -1);
    EXPECT_EQ(ReadFile(c.name), text);
  }
  if (kPosixSystem) {
    ASSERT_TRUE(MakeSymlink("/dev/null", "null.bmp"));
    EXPECT_EQ(ErrorCodeOf([&] {
                PendingOutputFile file("null.bmp", 11);
                file.Reserve(1u << 20);
                file.Commit();
              }),
              -1);
    EXPECT_TRUE(fs::is_symlink("null.bmp"));
  }
}

TEST_F(OutputFilesTest, DeviceIsWrittenInPlace) {
  SKIP_WITHOUT_POSIX();
  ASSERT_TRUE(MakeSymlink("/dev/null", "null.bmp"));
  ASSERT_TRUE(MakeSymlink("/dev/full", "full.html"));
  EXPECT_EQ(WriteOutput("null.bmp", "bytes"), -1);
  EXPECT_EQ(WriteOutput("null.bmp", "again"), -1);  // a device is no earlier output
  EXPECT_EQ(WriteOutput("full.html", "bytes", 24), 24);
  EXPECT_TRUE(fs::is_symlink("null.bmp"));
  EXPECT_TRUE(fs::is_symlink("full.html"));
  EXPECT_EQ(Names(), (std::set<std::string>{"null.bmp", "full.html"}));
}

}  // namespace
}  // namespace cavalith
