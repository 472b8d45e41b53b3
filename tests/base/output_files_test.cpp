// Output files: which names may be written, and that a file is replaced only when complete.
#include "base/output_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "driver/run_report.h"
#include "test_support.h"

namespace cavalith {
namespace {

namespace fs = std::filesystem;

class OutputFilesTest : public CavalithTest {
 protected:
  // Writes text as the output name of the run's files, all through; empty when it was made,
  // otherwise why not.
  std::string WriteOutput(const std::string& name, const std::string& text) {
    OutputFile file(files_, name);
    if (file.Write(text.data(), text.size())) file.Commit();
    return file.ok() ? std::string() : FailureReason(file.failure());
  }
};

TEST_F(OutputFilesTest, RunInputFilesAreRecognisedThroughLinks) {
  WriteFile("preferences.txt", "");
  WriteFile("mine.txt", "");
  WriteFile("game.bd", "");
  WriteFile("html_structure.txt", "");
  WriteFile("other.bmp", "");
  // The run's inputs as the run names them: the two of fixed name, the item graphics file the
  // preferences name, the cave file.
  for (const char* input : {"preferences.txt", "html_structure.txt", "mine.txt", "./game.bd"}) {
    files_.AddInput(input);
  }
  std::vector<std::string> inputs = {"preferences.txt", "./mine.txt", "game.bd"};
  ASSERT_TRUE(MakeHardLink("html_structure.txt", "hard.html"));
  inputs.push_back("hard.html");
  if (kPosixSystem) {
    ASSERT_TRUE(MakeSymlink("game.bd", "link.bmp"));
    inputs.push_back("link.bmp");
  }
  for (const std::string& name : inputs) {
    EXPECT_TRUE(files_.IsInput(name)) << name;
  }
  for (const char* name : {"other.bmp", "missing.bmp", "graphics_original.txt"}) {
    EXPECT_FALSE(files_.IsInput(name)) << name;
  }
}

// Every name that may not or cannot be written is refused with its reason, leaves what it names
// as it was and leaves no temporary file.
TEST_F(OutputFilesTest, RefusedNamesGiveTheirReasonAndTouchNothing) {
  using std::string_literals::operator""s;
  OpenTestLog();
  report_.LogLine("the log's first line");
  WriteFile("game.bd", "cave file");
  files_.AddInput("game.bd");
  ASSERT_EQ(WriteOutput("earlier.bmp", "earlier"), "");
  ASSERT_TRUE(MakeHardLink("earlier.bmp", "earlier_hard.bmp"));
  fs::create_directory("folder.bmp");
  struct Refused {
    std::string name;
    std::string reason;  // empty: the system's, which Windows words in its own way
  };
  const auto by_system = [](int error) {
    return kPosixSystem ? FailureReason(Failure(error)) : std::string();
  };
  std::vector<Refused> refused = {
      {"game.bd", std::string(kInputFileReason)},
      {kLogFileName, std::string(kLogReason)},
      {"earlier.bmp", std::string(kEarlierOutputReason)},
      {"earlier_hard.bmp", std::string(kEarlierOutputReason)},
      {"folder.bmp", by_system(EISDIR)},
      {"no_folder/x.bmp", by_system(ENOENT)},
      {"pic\0.bmp"s, by_system(EINVAL)},
  };
  if (kPosixSystem) {
    ASSERT_TRUE(MakeSymlink("game.bd", "input_link.bmp"));
    ASSERT_TRUE(MakeSymlink(kLogFileName, "log_link.html"));
    ASSERT_TRUE(MakeSymlink("earlier.bmp", "earlier_link.bmp"));
    ASSERT_TRUE(MakeSymlink("loop_b.bmp", "loop_a.bmp"));
    ASSERT_TRUE(MakeSymlink("loop_a.bmp", "loop_b.bmp"));
    refused.insert(refused.end(), {{"input_link.bmp", std::string(kInputFileReason)},
                                   {"log_link.html", std::string(kLogReason)},
                                   {"earlier_link.bmp", std::string(kEarlierOutputReason)},
                                   {"loop_a.bmp", FailureReason(Failure(ELOOP))}});
  }
  const std::string log_before = LogText();
  const std::set<std::string> names_before = Names();

  for (const Refused& r : refused) {
    const std::string reason = WriteOutput(r.name, "new");
    EXPECT_NE(reason, "") << r.name;
    if (!r.reason.empty()) {
      EXPECT_EQ(reason, r.reason) << r.name;
    }
  }
  EXPECT_EQ(ReadFile("game.bd"), "cave file");
  EXPECT_EQ(ReadFile("earlier.bmp"), "earlier");
  EXPECT_EQ(Names(), names_before);
  // The log was never written over.
  EXPECT_EQ(log_before, "the log's first line\n");
  EXPECT_EQ(LogText(), log_before);
}

// An output another process has replaced is this run's no more: the system may give its number to
// a new file of that process's, which the run may then write as any other. Kept alive here by a
// second name, the old number is what a new file would have been given.
TEST_F(OutputFilesTest, AnOutputReplacedByAnotherProcessIsNoLongerTheRuns) {
  ASSERT_EQ(WriteOutput("first.bmp", "mine"), "");
  ASSERT_TRUE(MakeHardLink("first.bmp", "kept.bmp"));
  // Still in place: the same file under another name is this run's earlier output.
  EXPECT_EQ(WriteOutput("kept.bmp", "new"), kEarlierOutputReason);
  // Another process puts its own file at the name.
  WriteFile("theirs.tmp", "theirs");
  fs::rename("theirs.tmp", "first.bmp");
  EXPECT_EQ(WriteOutput("kept.bmp", "new"), "");
  EXPECT_EQ(ReadFile("kept.bmp"), "new");
  EXPECT_EQ(ReadFile("first.bmp"), "theirs");
}

TEST_F(OutputFilesTest, WriteProtectedFileIsRefused) {
  if (MayWriteAnyFile()) GTEST_SKIP() << "root may write any file";
  WriteFile("kept.bmp", "old");
  fs::permissions("kept.bmp", fs::perms::owner_read);
  const std::string reason = WriteOutput("kept.bmp", "new");
  EXPECT_NE(reason, "");
  if (kPosixSystem) {
    EXPECT_EQ(reason, FailureReason(AccessDeniedError()));
  }
  EXPECT_EQ(ReadFile("kept.bmp"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{"kept.bmp"}));
  fs::permissions("kept.bmp", fs::perms::owner_all);  // a read-only file is kept from removal
}

TEST_F(OutputFilesTest, FileIsReplacedOnlyWhenComplete) {
  WriteFile("pic.bmp", "old picture");
  fs::permissions("pic.bmp",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  OutputFile file(files_, "pic.bmp", OutputBuffering::kUnbuffered);
  ASSERT_TRUE(file.ok()) << FailureReason(file.failure());
  ASSERT_TRUE(file.Write("new picture", 11));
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
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(ReadFile("pic.bmp"), "new picture");
  EXPECT_EQ(Names(), (std::set<std::string>{"pic.bmp"}));
  if (kPosixSystem) {  // the replaced file's mode carries over
    EXPECT_EQ(fs::status("pic.bmp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
}

TEST_F(OutputFilesTest, UncommittedOutputLeavesTheEarlierFile) {
  WriteFile("page.html", "old page");
  {
    OutputFile file(files_, "page.html", OutputBuffering::kUnbuffered);
    ASSERT_TRUE(file.Write("half a pa", 9));
  }  // an error left the writer
  EXPECT_EQ(ReadFile("page.html"), "old page");
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html"}));
  // A file failed for a reason of the program's own likewise, and it can no longer be committed.
  OutputFile file(files_, "new.html");
  ASSERT_TRUE(file.ok());
  file.Fail("the picture could not be drawn");
  EXPECT_FALSE(file.ok());
  EXPECT_EQ(FailureReason(file.failure()), "the picture could not be drawn");
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Names(), (std::set<std::string>{"page.html"}));
}

TEST_F(OutputFilesTest, LinkKeepsPointingAtTheNewContent) {
  SKIP_WITHOUT_POSIX();
  fs::create_directory("pictures");
  WriteFile("pictures/real.bmp", "old");
  ASSERT_TRUE(MakeSymlink("pictures/real.bmp", "pic.bmp"));
  ASSERT_TRUE(MakeSymlink("pictures/new.bmp", "dangling.bmp"));
  {
    OutputFile file(files_, "pic.bmp", OutputBuffering::kUnbuffered);
    ASSERT_TRUE(file.Write("new", 3));
    // The new file lies beside the target (unnamed where the system allows).
    EXPECT_EQ(Names("pictures").size(), kLinuxSystem ? 1u : 2u);
    EXPECT_TRUE(file.Commit());
  }
  EXPECT_EQ(WriteOutput("dangling.bmp", "made"), "");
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
    OutputFile file(files_, c.name);
    file.Reserve(c.reserved);
    ASSERT_TRUE(file.Write(text.data(), text.size()));
    EXPECT_TRUE(file.Commit()) << FailureReason(file.failure());
    EXPECT_EQ(ReadFile(c.name), text);
  }
  if (kPosixSystem) {
    ASSERT_TRUE(MakeSymlink("/dev/null", "null.bmp"));
    OutputFile file(files_, "null.bmp");
    file.Reserve(1u << 20);
    EXPECT_TRUE(file.Commit()) << FailureReason(file.failure());
    EXPECT_TRUE(fs::is_symlink("null.bmp"));
  }
}

TEST_F(OutputFilesTest, DeviceIsWrittenInPlace) {
  SKIP_WITHOUT_POSIX();
  ASSERT_TRUE(MakeSymlink("/dev/null", "null.bmp"));
  ASSERT_TRUE(MakeSymlink("/dev/full", "full.html"));
  EXPECT_EQ(WriteOutput("null.bmp", "bytes"), "");
  EXPECT_EQ(WriteOutput("null.bmp", "again"), "");  // a device is no earlier output
  EXPECT_EQ(WriteOutput("full.html", "bytes"), FailureReason(Failure(ENOSPC)));
  EXPECT_TRUE(fs::is_symlink("null.bmp"));
  EXPECT_TRUE(fs::is_symlink("full.html"));
  EXPECT_EQ(Names(), (std::set<std::string>{"null.bmp", "full.html"}));
}

// An output made ahead of its turn is checked again when it is put in place: its name may lead
// by then, through a link, to an output put in place meanwhile, which it never replaces. One
// whose name is unchanged is put in place as any other; a device is left for its turn.
TEST_F(OutputFilesTest, OutputMadeAheadIsRefusedOverAnOutputPutInPlaceMeanwhile) {
  SKIP_WITHOUT_POSIX();
  ASSERT_TRUE(MakeSymlink("first.bmp", "second.bmp"));  // leads to a name not made yet
  ASSERT_TRUE(MakeSymlink("/dev/null", "null.bmp"));
  WriteFile("third.bmp", "old");
  OutputFile second(files_, "second.bmp", OutputBuffering::kBuffered, OutputTurn::kAhead);
  OutputFile third(files_, "third.bmp", OutputBuffering::kBuffered, OutputTurn::kAhead);
  OutputFile null(files_, "null.bmp", OutputBuffering::kBuffered, OutputTurn::kAhead);
  ASSERT_TRUE(second.ok() && third.ok() && null.ok());
  EXPECT_FALSE(second.WritesInPlace());
  EXPECT_TRUE(null.WritesInPlace());
  ASSERT_TRUE(second.Write("2", 1) && third.Write("3", 1));
  ASSERT_EQ(WriteOutput("first.bmp", "1"), "");  // in its turn, before the two made ahead

  EXPECT_FALSE(second.Commit());
  EXPECT_EQ(FailureReason(second.failure()), kEarlierOutputReason);
  EXPECT_TRUE(third.Commit()) << FailureReason(third.failure());
  EXPECT_EQ(ReadFile("first.bmp"), "1");
  EXPECT_EQ(ReadFile("third.bmp"), "3");
  EXPECT_EQ(Names(), (std::set<std::string>{"first.bmp", "second.bmp", "third.bmp", "null.bmp"}));
}

// The run gives out its turns ahead a few at a time, each back once let go of.
TEST_F(OutputFilesTest, TurnsAheadAreFewAndComeBack) {
  std::vector<TurnAhead> held;
  for (int i = 0; i < files_.Budget().Limits().OutputsAhead; ++i) {
    held.push_back(TurnAhead::Take(files_));
    ASSERT_TRUE(held.back().held()) << i;
  }
  EXPECT_FALSE(TurnAhead::Take(files_).held());
  RunFiles other;  // another run's are its own
  EXPECT_TRUE(TurnAhead::Take(other).held());
  TurnAhead moved = std::move(held.back());
  held.pop_back();
  EXPECT_FALSE(TurnAhead::Take(files_).held());  // a moved turn is still held
  moved = TurnAhead();
  EXPECT_TRUE(TurnAhead::Take(files_).held());
}

}  // namespace
// The platform made to fail on purpose at the third new file: that output is refused with the
// system's reason, nothing of it is left, and the outputs before and after it are made.
TEST_F(OutputFilesTest, NewFileThatTheSystemRefusesIsRefusedWithItsReason) {
  struct Case {
    NewFileFault fault;
    const char* reason;
  };
  const Case cases[] = {
      {NewFileFault::kNoCleanupSlot, "Resource temporarily unavailable"},
      {NewFileFault::kTryAgain, "Resource temporarily unavailable"},
      {NewFileFault::kNoSpace, "No space left on device"},
      {NewFileFault::kTooManyFiles, "Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    RunFiles files;
    PlatformFaults faults;
    faults.Fault = c.fault;
    faults.FaultAt = 3;
    SetPlatformFaults(faults);
    for (int i = 1; i <= 4; ++i) {
      const std::string name = "out" + std::to_string(i) + ".bmp";
      OutputFile out(files, name);
      if (i == 3) {
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(FailureReason(out.failure()), c.reason);
        continue;
      }
      ASSERT_TRUE(out.ok()) << i << " " << FailureReason(out.failure());
      ASSERT_TRUE(out.Write("x", 1));
      ASSERT_TRUE(out.Commit()) << FailureReason(out.failure());
    }
    SetPlatformFaults(PlatformFaults());
    EXPECT_EQ(Names(), (std::set<std::string>{"out1.bmp", "out2.bmp", "out4.bmp"}));
    for (const char* name : {"out1.bmp", "out2.bmp", "out4.bmp"}) std::filesystem::remove(name);
    EXPECT_EQ(files.Budget().Now().Outputs, 0);
  }
}

}  // namespace cavalith
