// Collections: the arguments of the mode, and the cave files that its NAMEs give.
#include "driver/collection.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "base/platform.h"
#include "driver/cave_search.h"
#include "driver/run_sequence.h"
#include "test_support.h"

namespace cavalith {
namespace {

class CollectionTest : public CavalithTest {
 protected:
  // Small resource files in the working directory: the preferences text given, an item
  // graphics file, a page and an index template of the page's form.
  static void WriteResources(const std::string& preferences) {
    WriteSmallResources(preferences);
    WriteFile("index_structure.txt", ReadFile("html_structure.txt"));
  }

  // A game of one small map cave of its own, of five levels.
  static std::string TinyGame(int number) {
    std::string text =
        "[BDCFF]\n[game]\nName=G" + std::to_string(number) +
        "\nLevels=5\nCaves=1\n\n[cave]\nName=C\nColors=Black Gray1 Brown Red White\n[map]\n";
    for (int row = 0; row < 22; ++row) {
      std::string line(40, 'W');
      if (row > 0 && row < 21) line.replace(1, 38, std::string(38, ".d "[number % 3]));
      text += line + "\n";
    }
    return text + "[/map]\n[/cave]\n[/game]\n[/BDCFF]\n";
  }

  // Writes the games g0.bd, g1.bd, ... (count of them, each a TinyGame) and returns the
  // arguments of a collection run of them all.
  static std::vector<std::string> CollectionOfTinyGames(int count) {
    std::vector<std::string> arguments = {"--collection"};
    for (int game = 0; game < count; ++game) {
      const std::string name = std::string("g").append(std::to_string(game)).append(".bd");
      WriteFile(name, TinyGame(game));
      arguments.push_back(name);
    }
    return arguments;
  }
};

// On a machine of 128 processors every game of a large collection converts, in BMP and in PNG:
// the games, their pictures and the outputs they have in flight at once all come out of the
// run's one budget, which stays within what the interruption's cleanup holds.
TEST_F(CollectionTest, EveryGameConvertsOn128Processors) {
  PlatformFaults faults;
  faults.Processors = 128;
  SetPlatformFaults(faults);
  constexpr int kGames = 150;
  const std::vector<std::string> arguments = CollectionOfTinyGames(kGames);
  for (const char* format : {"bmp", "png"}) {
    SCOPED_TRACE(format);
    WriteResources(std::string("ConvertAllLevels=on\nPictureFormat=") + format + "\n");
    BufferConsole console;
    const RunEnvironment environment = ProcessEnvironment();
    ASSERT_EQ(environment.Processors, 128u);
    EXPECT_EQ(RunConversion(arguments, console, environment), 0) << console.Text;
    EXPECT_NE(console.Text.find("Converted 150 of 150 games.\n"), std::string::npos);
    EXPECT_EQ(console.Text.find("Error"), std::string::npos) << console.Text;
    for (int game = 0; game < kGames; ++game) {
      const std::string picture =
          std::string("g").append(std::to_string(game)).append("_cave01_level5.").append(format);
      EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << picture;
    }
  }
}

// A new file that the system refuses in the middle of a collection on 128 processors (a full
// disk, too many open files, no slot in the cleanup) ends the one game that met it, with its
// error; every other game converts.
TEST_F(CollectionTest, NewFileThatTheSystemRefusesEndsOneGame) {
  constexpr int kGames = 20;
  const std::vector<std::string> arguments = CollectionOfTinyGames(kGames);
  WriteResources("");
  for (const NewFileFault fault : {NewFileFault::kNoSpace, NewFileFault::kTooManyFiles,
                                   NewFileFault::kNoCleanupSlot, NewFileFault::kTryAgain}) {
    SCOPED_TRACE(static_cast<int>(fault));
    PlatformFaults faults;
    faults.Processors = 128;
    faults.Fault = fault;
    faults.FaultAt = 10;  // after the log and a few games' pictures and pages
    SetPlatformFaults(faults);
    BufferConsole console;
    EXPECT_EQ(RunConversion(arguments, console, ProcessEnvironment()), 1);
    EXPECT_NE(console.Text.find("Converted 19 of 20 games.\n"), std::string::npos) << console.Text;
    const size_t not_converted = console.Text.find("Not converted: ");
    EXPECT_NE(not_converted, std::string::npos) << console.Text;
    EXPECT_EQ(console.Text.find("Not converted: ", not_converted + 1), std::string::npos);
  }
}

TEST_F(CollectionTest, ArgumentsAreReadOrRefused) {
  struct Case {
    std::vector<std::string> arguments;
    bool valid;
    size_t jobs;
    std::vector<std::string> names;
    std::string out_folder = {};
  };
  const Case cases[] = {
      {{"a.bd"}, true, 0, {"a.bd"}},
      {{"a.bd", "games"}, true, 0, {"a.bd", "games"}},
      {{"--jobs", "3", "a.bd"}, true, 3, {"a.bd"}},
      {{"--jobs", "1", "--jobs"}, true, 1, {"--jobs"}},  // a NAME after the count
      {{"--out", "site", "--jobs", "2", "a.bd"}, true, 2, {"a.bd"}, "site"},
      {{"--jobs", "2", "--out", "site", "--out", "b"}, true, 2, {"--out", "b"}, "site"},
      {{"--out", "site"}, false, 0, {}},
      {{"--out", "", "a.bd"}, false, 0, {}},
      {{"--out"}, false, 0, {}},
      {{}, false, 0, {}},
      {{"--jobs", "2"}, false, 0, {}},
      {{"--jobs"}, false, 0, {}},
      {{"--jobs", "0", "a.bd"}, false, 0, {}},
      {{"--jobs", "-2", "a.bd"}, false, 0, {}},
      {{"--jobs", "+2", "a.bd"}, false, 0, {}},
      {{"--jobs", "2x", "a.bd"}, false, 0, {}},
      {{"--jobs", "", "a.bd"}, false, 0, {}},
      {{"--jobs", "99999999999999999999", "a.bd"}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments.back());
    CollectionRequest request;
    EXPECT_EQ(ReadCollectionRequest(c.arguments, request), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(request.Jobs, c.jobs);
    EXPECT_EQ(request.Names, c.names);
    EXPECT_EQ(request.OutFolder, c.out_folder);
  }
}

// The existing file turns "--jobs" into a name, so "2" becomes one too and the count stays 0.
// Without that file the same two arguments are refused, as the table above shows.
TEST_F(CollectionTest, FileNamedAsTheOptionIsAName) {
  WriteFile("--jobs", "a cave file");
  CollectionRequest request;
  ASSERT_TRUE(ReadCollectionRequest({"--jobs", "2"}, request));
  EXPECT_EQ(request.Jobs, 0u);
  EXPECT_EQ(request.Names, (std::vector<std::string>{"--jobs", "2"}));
}

// The names a search gives, refused ones marked by their refusal after a "|".
std::vector<std::string> Found(const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const FoundCaveFile& file : FindCaveFiles(names).Files) {
    found.push_back(file.Refusal.empty() ? file.Name : file.Name + "|" + file.Refusal);
  }
  return found;
}

TEST_F(CollectionTest, FolderGivesTheCaveFilesOfItsTreeInNaturalOrder) {
  std::filesystem::create_directories("games/deeper/deepest");
  std::filesystem::create_directories("games/.hidden");
  std::filesystem::create_directories("games/g10");
  std::filesystem::create_directories("games/g2");
  std::filesystem::create_directories("games/empty");
  for (const char* name : {"games/b10.bd", "games/b2.bd", "games/a.bd", "games/C.BD", "games/x.txt",
                           "games/bd", "games/deeper/d.bd", "games/deeper/deepest/e.Bd",
                           "games/.hidden/h.bd", "games/g10/z.bd", "games/g2/y.bd", "other.bd"}) {
    WriteFile(name, "");
  }
  std::filesystem::create_directory("games/folder.bd");
  WriteFile("games/folder.bd/f.bd", "");
  const std::vector<std::string> expected = {
      "games/a.bd",           "games/b2.bd",       "games/b10.bd",
      "games/C.BD",           "games/deeper/d.bd", "games/deeper/deepest/e.Bd",
      "games/folder.bd/f.bd", "games/g2/y.bd",     "games/g10/z.bd"};
  EXPECT_EQ(Found({"games"}), expected);
  EXPECT_EQ(Found({"games/"}), expected);
  // Names as given, folders expanded in place, a name that is nothing stays a name; a hidden
  // folder named itself is walked.
  EXPECT_EQ(Found({"other.bd", "games/deeper", "missing.bd", "games/x.txt", "games/.hidden"}),
            (std::vector<std::string>{"other.bd", "games/deeper/d.bd", "games/deeper/deepest/e.Bd",
                                      "missing.bd", "games/x.txt", "games/.hidden/h.bd"}));
  const CaveFileSearch empty = FindCaveFiles({"games/empty", "other.bd", "games/g2"});
  EXPECT_EQ(empty.Empty, std::vector<std::string>{"games/empty"});
  EXPECT_EQ(empty.Files.size(), 2u);
}

#ifndef _WIN32
// Pipes and links as POSIX has them.
TEST_F(CollectionTest, EntriesThatAreNoFilesAreRefusedAndLinksWalkedOnce) {
  SKIP_WITHOUT_POSIX();
  std::filesystem::create_directories("games/sub");
  WriteFile("games/sub/a.bd", "");
  ASSERT_EQ(mkfifo("games/pipe.bd", 0600), 0);
  ASSERT_TRUE(MakeSymlink("..", "games/sub/up"));           // a loop back to games
  ASSERT_TRUE(MakeSymlink("nowhere.bd", "games/gone.bd"));  // a link to nothing: its open says so
  EXPECT_EQ(Found({"games"}),
            (std::vector<std::string>{
                "games/gone.bd", "games/pipe.bd|is a pipe, a socket or a device, not a cave file",
                "games/sub/a.bd"}));
  if (!MayWriteAnyFile()) {
    std::filesystem::create_directories("locked");
    std::filesystem::permissions("locked", std::filesystem::perms::none);
    EXPECT_EQ(Found({"locked"}), std::vector<std::string>{"locked|Permission denied"});
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace cavalith
