// Nothing lost: whatever way a run ends, its input files are left byte for byte as they were,
// the pictures it wrote before an error are whole, and the log that an earlier run left is
// replaced by the complete log of this run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

// Three caves: a map, an objects cave and an intermission.
const char kGame[] =
    "[BDCFF]\n[game]\nName=Kept\nLevels=1\nCaves=3\n\n"
    "[cave]\nName=One\nColors=Black Black Orange Gray1 White\n"
    "[map]\nWWWWW\nWPdXW\nWWWWW\n[/map]\n[/cave]\n"
    "[cave]\nName=Two\nColors=Red Green Blue\n"
    "[objects]\nFillRect=2 2 9 6 WALL DIAMOND\n[/objects]\n[/cave]\n"
    "[cave]\nName=Three\nIntermission=true\nColors=Gray1 Brown Gray3 White\n"
    "[objects]\nPoint=4 4 BOULDER\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";

const char kTemplate[] =
    "# # # # # # # # #HTML-begin#<h1>[GameName]</h1>\n"
    "#Caves-begin#<img src=\"[Filename]\"> [CaveName]\n"
    "#Caves-end#<p>end</p>\n#HTML-end#\n";

const char* const kInputs[] = {"game.bd", "preferences.txt", "graphics_original.txt",
                               "html_structure.txt"};
const char* const kPictures[] = {"game_cave01.bmp", "game_cave02.bmp", "game_cave03.bmp"};

// The log of the default preferences up to their settings block.
const std::string kLogThroughSettings = std::string(kLogHeader) + SettingsBlock();
const std::string kLogThroughGraphics =
    kLogThroughSettings + "Graphics file graphics_original.txt read.\n";
const std::string kLogThroughReader =
    kLogThroughGraphics + "Name of BD game: Kept.\n" +
    "BDCFF file game.bd read. There are 3 caves in 1 levels processed.\n";
const std::string kLogThroughPictures = kLogThroughReader + "BMP pics created.\n";
const std::string kCompleteLog = kLogThroughPictures + "HTML output file written.\n";

// The four inputs of a run, the resources of the repository with the small game and template.
void PrepareInputs(const WorkDir& dir) {
  dir.CopyResources();
  dir.Write("html_structure.txt", kTemplate);
  dir.Write("game.bd", kGame);
}

std::map<std::string, std::string> ReadInputs(const WorkDir& dir) {
  std::map<std::string, std::string> bytes;
  for (const char* name : kInputs) bytes[name] = dir.Read(name);
  return bytes;
}

// A log that an earlier run left: longer than any log of these runs.
std::string OldLog() {
  std::string text = kLogHeader;
  for (int n = 0; n < 5000; ++n) text += "Warning: from an earlier run\n";
  return text;
}

void Symlink(const WorkDir& dir, const std::string& target, const std::string& name) {
  fs::create_symlink(target, dir.path() / name);
}

struct RunKind {
  std::string what;
  // Changes the prepared inputs for this kind of run, or sets the trap that ends it.
  std::function<void(const WorkDir&)> change;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string log;    // the whole log after the run; empty when no log can be written
  int pictures_made;  // pictures written before the end, each as in a complete run
};

std::vector<RunKind> RunKinds() {
  const auto none = [](const WorkDir&) {};
  return {
      {"complete run", none, {"game.bd"}, "", 0, kCompleteLog, 3},
      {"complete interactive run", none, {}, "game.bd\n\n", 0, kCompleteLog, 3},
      {"log that cannot be created",
       [](const WorkDir& dir) {
         fs::remove(dir.path() / kLogName);
         fs::create_directory(dir.path() / kLogName);
       },
       {"game.bd"},
       "",
       1,
       "",
       0},
      {"error in the preferences",
       [](const WorkDir& dir) { dir.Write("preferences.txt", "MakeHTML=yes\n"); },
       {"game.bd"},
       "",
       1,
       std::string(kLogHeader) + "Error: Preferences: MakeHTML must be \"off\" or \"on\"!\n",
       0},
      {"error in the graphics file",
       [](const WorkDir& dir) {
         // The file ends after the eighth row of its first picture.
         const std::string graphics = dir.Read("graphics_original.txt");
         size_t end = graphics.find("\n[Rockford");
         for (int line = 0; line < 10 && end != std::string::npos; ++line) {
           end = graphics.find('\n', end + 1);
         }
         ASSERT_NE(end, std::string::npos);
         dir.Write("graphics_original.txt", graphics.substr(0, end + 1));
       },
       {"game.bd"},
       "",
       1,
       kLogThroughSettings + "Error: Dimensions of items must be 16x16!\n",
       0},
      {"cave file not found",
       none,
       {"missing.bd"},
       "",
       1,
       kLogThroughGraphics + "Error: Input file not found!\n",
       0},
      {"error in the cave file",
       [](const WorkDir& dir) {
         const std::string game = kGame;
         dir.Write("game.bd", game.substr(0, game.find("[/BDCFF]")));
       },
       {"game.bd"},
       "",
       1,
       kLogThroughGraphics + "Name of BD game: Kept.\nError: [/BDCFF] end-tag not found!\n",
       0},
      {"picture that would overwrite the cave file",
       [](const WorkDir& dir) { Symlink(dir, "game.bd", "game_cave01.bmp"); },
       {"game.bd"},
       "",
       1,
       kLogThroughReader + "Error: Creation of BMP pic failed!\n",
       0},
      {"picture that would overwrite the graphics file",
       [](const WorkDir& dir) { Symlink(dir, "graphics_original.txt", "game_cave02.bmp"); },
       {"game.bd"},
       "",
       1,
       kLogThroughReader + "Error: Creation of BMP pic failed!\n",
       1},
      {"picture that would overwrite the preferences",
       [](const WorkDir& dir) { Symlink(dir, "preferences.txt", "game_cave03.bmp"); },
       {"game.bd"},
       "",
       1,
       kLogThroughReader + "Error: Creation of BMP pic failed!\n",
       2},
      {"picture that cannot be created",
       [](const WorkDir& dir) { fs::create_directory(dir.path() / "game_cave03.bmp"); },
       {"game.bd"},
       "",
       1,
       kLogThroughReader + "Error: Creation of BMP pic failed!\n",
       2},
      {"picture that cannot be written",
       [](const WorkDir& dir) { Symlink(dir, "/dev/full", "game_cave02.bmp"); },
       {"game.bd"},
       "",
       1,
       kLogThroughReader + "Error: Creation of BMP pic failed!\n",
       1},
      {"error in the template",
       [](const WorkDir& dir) {
         const std::string page_template = kTemplate;
         dir.Write("html_structure.txt", page_template.substr(0, page_template.find("#HTML-end#")));
       },
       {"game.bd"},
       "",
       1,
       kLogThroughPictures + "Error: #HTML-end# not found in HTML structure file!\n",
       3},
      {"page that would overwrite the template",
       [](const WorkDir& dir) { Symlink(dir, "html_structure.txt", "game.html"); },
       {"game.bd"},
       "",
       1,
       kLogThroughPictures + "Error: Creation of HTML file failed!\n",
       3},
      {"page that cannot be created",
       [](const WorkDir& dir) { fs::create_directory(dir.path() / "game.html"); },
       {"game.bd"},
       "",
       1,
       kLogThroughPictures + "Error: Creation of HTML file failed!\n",
       3},
      {"page that cannot be written",
       [](const WorkDir& dir) { Symlink(dir, "/dev/full", "game.html"); },
       {"game.bd"},
       "",
       1,
       kLogThroughPictures + "Error: Creation of HTML file failed!\n",
       3},
  };
}

TEST(NothingLostTest, InputsPicturesAndLogAfterEveryKindOfRun) {
  ASSERT_TRUE(fs::exists("/dev/full"));
  // The pictures of a complete run, to compare the pictures of every other run with.
  std::vector<std::string> complete_pictures;
  {
    WorkDir dir;
    PrepareInputs(dir);
    ASSERT_EQ(dir.Run({"game.bd"}, "", 20).status, 0);
    for (const char* name : kPictures) complete_pictures.push_back(dir.Read(name));
  }
  for (const std::string& picture : complete_pictures) ASSERT_EQ(picture.size(), 699894u);

  for (const RunKind& kind : RunKinds()) {
    SCOPED_TRACE(kind.what);
    WorkDir dir;
    PrepareInputs(dir);
    dir.Write(kLogName, OldLog());
    kind.change(dir);
    const std::map<std::string, std::string> before = ReadInputs(dir);
    const RunResult r = dir.Run(kind.args, kind.input, 20);
    EXPECT_EQ(r.status, kind.status);

    // The inputs, byte for byte.
    EXPECT_EQ(ReadInputs(dir), before);
    // The log: all of this run's lines and nothing of the earlier one.
    if (!kind.log.empty()) {
      EXPECT_EQ(dir.Read(kLogName), kind.log);
    }
    // The pictures written before the end, whole; none after it.
    for (int n = 0; n < kind.pictures_made; ++n) {
      EXPECT_TRUE(dir.Read(kPictures[n]) == complete_pictures[n]) << kPictures[n];
    }
    for (int n = kind.pictures_made; n < 3; ++n) {
      const fs::path p = dir.path() / kPictures[n];
      if (!fs::is_regular_file(fs::symlink_status(p))) continue;  // a trap of this kind
      ADD_FAILURE() << kPictures[n] << " written after the error";
    }
  }
}

// A picture or page left by an earlier run is replaced in full, also when it was longer.
TEST(NothingLostTest, OutputsOfAnEarlierRunAreReplacedInFull) {
  std::vector<std::string> complete;
  std::string complete_page;
  {
    WorkDir dir;
    PrepareInputs(dir);
    ASSERT_EQ(dir.Run({"game.bd"}, "", 20).status, 0);
    for (const char* name : kPictures) complete.push_back(dir.Read(name));
    complete_page = dir.Read("game.html");
  }
  WorkDir dir;
  PrepareInputs(dir);
  const std::string old_bytes(800000, '\x55');
  for (const char* name : kPictures) dir.Write(name, old_bytes);
  dir.Write("game.html", old_bytes);
  ASSERT_EQ(dir.Run({"game.bd"}, "", 20).status, 0);
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(dir.Read(kPictures[n]) == complete[n]) << kPictures[n];
  EXPECT_EQ(dir.Read("game.html"), complete_page);
}

}  // namespace
}  // namespace cavalith_e2e
