// Resource files: the working directory first, then the installed data folder, with information
// 14 for a file taken from there and both places named when neither has it.
#include "base/resource_files.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>

#include "base/messages.h"
#include "base/text_files.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

namespace fs = std::filesystem;

class ResourceFilesTest : public CavalithTest {
 protected:
  std::string Installed() const { return (dir_ / "installed").string() + "/"; }
};

TEST_F(ResourceFilesTest, WorkingDirectoryFirstThenTheInstalledFolder) {
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    const char* name;
    const char* here;    // what the working directory holds under the name: a file, a
                         // folder ("/") or nothing (null)
    bool installed;      // whether the installed folder has a file of the name
    const char* opened;  // the first line read: "here", "installed", or null: not opened
    bool information;    // whether information 14 names the installed file
  } cases[] = {
      {"preferences.txt", "here", true, "here", false},
      {"preferences.txt", "here", false, "here", false},
      {"preferences.txt", nullptr, true, "installed", true},
      {"html_structure.txt", nullptr, true, "installed", true},
      {"items with blank ", nullptr, true, "installed", true},
      {"preferences.txt", nullptr, false, nullptr, false},
      // A file that is there but cannot be read is the fault it always was.
      {"preferences.txt", "/", true, nullptr, false},
      // A name with a folder part is looked for there alone.
      {"./items.txt", nullptr, true, nullptr, false},
      {"sub/items.txt", nullptr, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.here ? c.here : "-") + (c.installed ? " installed" : ""));
    fs::remove_all(dir_ / "installed");
    fs::remove_all(dir_ / "sub");
    fs::remove_all(dir_ / c.name);
    fs::create_directories(dir_ / "installed" / "sub");
    if (c.here != nullptr && std::string(c.here) == "/") {
      fs::create_directory(dir_ / c.name);
    } else if (c.here != nullptr) {
      WriteFile(c.name, "here\n");
    }
    const std::string installed = Installed() + c.name;
    if (c.installed) WriteFile(installed, "installed\n");
    ResetResourceFiles();
    MessagePlace = MessagePlaceRecord();
    console_.clear();
    OpenTestLog();

    LineReader reader;
    const bool opened = OpenResourceFile(reader, c.name);
    CloseLog();
    ASSERT_EQ(opened, c.opened != nullptr);
    const std::string information = "Using " + installed + ".\n";
    EXPECT_EQ(console_, c.information ? information : "");
    EXPECT_EQ(LogText(true).find(information) != std::string::npos, c.information);
    if (opened) {
      std::string line;
      reader.ReadLine(line);
      EXPECT_EQ(line, c.opened);
      EXPECT_EQ(InstalledResourcesRead(),
                c.information ? std::vector<std::string>{installed} : std::vector<std::string>{});
    }
    if (!opened && c.here == nullptr && !c.installed) {
      // Missing from both places: both named, each with its reason.
      EXPECT_EQ(MessagePlace.FaultFile, c.name);
      EXPECT_EQ(MessagePlace.FaultReason, missing + "; " + installed + ": " + missing);
    }
  }
}

#ifndef _WIN32
// A file that is there but cannot be opened for a reason other than its absence (no file
// descriptor left) keeps that reason for the detail line, and is not taken from the installed
// folder instead.
TEST_F(ResourceFilesTest, FileThatCannotBeOpenedKeepsItsReason) {
  fs::create_directories(dir_ / "installed");
  WriteFile("preferences.txt", "here\n");
  WriteFile(Installed() + "preferences.txt", "installed\n");
  OpenTestLog();
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  const int next = dup(0);  // the lowest free descriptor: the limit leaves none from it on
  ASSERT_GE(next, 0);
  close(next);
  struct rlimit limit = old_limit;
  limit.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  LineReader reader;
  const bool opened = OpenResourceFile(reader, "preferences.txt");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old_limit), 0);
  CloseLog();
  EXPECT_FALSE(opened);
  EXPECT_EQ(MessagePlace.FaultFile, "preferences.txt");
  EXPECT_EQ(MessagePlace.FaultReason, "Too many open files");
  EXPECT_EQ(console_, "");
  EXPECT_EQ(InstalledResourcesRead(), std::vector<std::string>{});
}
#endif

TEST_F(ResourceFilesTest, QuietReadingNamesNothing) {
  fs::create_directories(dir_ / "installed");
  WriteFile(Installed() + "preferences.txt", "MessageDetails=on\n");
  LineReader reader;
  EXPECT_TRUE(OpenResourceFile(reader, "preferences.txt", ResourceNotice::kQuiet));
  EXPECT_EQ(console_, "");
}

TEST_F(ResourceFilesTest, ReadersTakeTheInstalledFiles) {
  // The preferences from the installed folder: information 14 first, then the settings block.
  fs::create_directories(dir_ / "installed");
  WriteFile(Installed() + "preferences.txt", "BorderWidth=0\n");
  OpenTestLog();
  ReadPreferences();
  CloseLog();
  EXPECT_EQ(Settings.BorderWidth, 0);
  EXPECT_EQ(console_, "Using " + Installed() + "preferences.txt.\n");
  const std::string log = LogText(true);
  EXPECT_NE(log.find("Using " + Installed() + "preferences.txt.\nPreferences:"), std::string::npos)
      << log;
  // The name missing from the working directory is no fault: a later message's detail line
  // names its own place.
  EXPECT_EQ(MessagePlace.FaultReason, "");
  EXPECT_EQ(DetailLine("what"), "what");
}

}  // namespace
}  // namespace cavalith
