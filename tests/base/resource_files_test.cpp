// Resource files: the working directory first, then the installed data folder, whose file becomes
// an input of the run and is named by information 14, and both places named when neither has it.
#include "base/resource_files.h"

#include <cstring>
#include <filesystem>

#include "base/text_files.h"
#include "html/html_structure.h"
#include "settings/item_graphics.h"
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
    bool information;    // whether it is the installed file (which information 14 names)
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
    RunFiles files;
    ResourceFiles resources(Installed(), &files);

    LineReader reader;
    const OpenedResource opened = resources.Open(reader, c.name);
    ASSERT_EQ(opened.Opened, c.opened != nullptr);
    EXPECT_EQ(opened.InstalledPath, c.information ? installed : "");
    // The installed file is an input of the run from now on.
    if (c.installed) {
      EXPECT_EQ(files.IsInput(installed), c.information);
    }
    if (opened.Opened) {
      std::string line;
      reader.ReadLine(line);
      EXPECT_EQ(line, c.opened);
      EXPECT_EQ(resources.InstalledRead(),
                c.information ? std::vector<std::string>{installed} : std::vector<std::string>{});
      EXPECT_FALSE(opened.Reason);
    } else {
      EXPECT_EQ(opened.FaultFile, c.name);
      EXPECT_FALSE(opened.Utf16);
    }
    if (!opened.Opened && c.here == nullptr && !c.installed) {
      // Missing from both places: both named, each with its reason.
      EXPECT_EQ(FailureReason(opened.Reason), missing + "; " + installed + ": " + missing);
    }
  }
}

// The MessageDetails setting read ahead, for an error met before the preferences are read,
// names no file it takes.
TEST_F(ResourceFilesTest, QuietReadingNamesNothing) {
  fs::create_directories(dir_ / "installed");
  WriteFile(Installed() + "preferences.txt", "MessageDetails=on\n");
  EXPECT_TRUE(ReadMessageDetailsAhead(resources_));
  EXPECT_EQ(ConsoleText(), "");
  EXPECT_EQ(resources_.InstalledRead(), std::vector<std::string>{});
}

TEST_F(ResourceFilesTest, ReadersTakeTheInstalledFiles) {
  // The preferences from the installed folder: information 14 first, then the settings block.
  fs::create_directories(dir_ / "installed");
  WriteFile(Installed() + "preferences.txt", "BorderWidth=0\n");
  OpenTestLog();
  const SettingsRecord settings = ReadPreferences(resources_, report_);
  EXPECT_EQ(settings.BorderWidth, 0);
  EXPECT_EQ(ConsoleText(), "Using " + Installed() + "preferences.txt.\n");
  const std::string log = LogText();
  EXPECT_EQ(log.rfind("Using " + Installed() + "preferences.txt.\nPreferences:", 0), 0u) << log;
  // The item graphics and the template likewise, each named once.
  std::string graphics;
  for (const char* name : ItemDisplayName) {
    graphics += std::string("[") + name + "]\n";
    for (int row = 0; row < 16; ++row) graphics += "0000000000000000\n";
  }
  WriteFile(Installed() + "graphics_original.txt", graphics);
  WriteFile(Installed() + "html_structure.txt",
            "# # # # # # # # #HTML-begin#head#Caves-begin#cave#Caves-end#tail#HTML-end#");
  console_.Text.clear();
  ReadItemGraphics(settings.GraphicsFile, resources_, report_);
  ReadHtmlStructure(resources_, report_);
  EXPECT_EQ(ConsoleText(), "Using " + Installed() + "graphics_original.txt.\nUsing " + Installed() +
                               "html_structure.txt.\n");
  EXPECT_EQ(resources_.InstalledRead(),
            (std::vector<std::string>{Installed() + "preferences.txt",
                                      Installed() + "graphics_original.txt",
                                      Installed() + "html_structure.txt"}));
}

}  // namespace
}  // namespace cavalith
