// Collections: the arguments of the mode, and the cave files that its NAMEs give.
#include "driver/collection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace cavalith {
namespace {

// Checks how the arguments of the collection mode become a job count and a list of names, and how
// that list becomes the cave files to convert. ReadCollectionRequest does the first step and
// CollectionGames the second; each is tested alone. The tests create files and folders under
// relative paths, since the outcome of both steps can depend on what exists on disk.
class CollectionTest : public CavalithTest {};

TEST_F(CollectionTest, ArgumentsAreReadOrRefused) {
  struct Case {
    std::vector<std::string> arguments;
    bool valid;
    size_t jobs;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"a.bd"}, true, 0, {"a.bd"}},
      {{"a.bd", "games"}, true, 0, {"a.bd", "games"}},
      {{"--jobs", "3", "a.bd"}, true, 3, {"a.bd"}},
      {{"--jobs", "1", "--jobs"}, true, 1, {"--jobs"}},  // a NAME after the count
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
    // A refused row says nothing about the request's contents, so its 0 and empty list are only
    // fillers.
    if (!c.valid) continue;
    EXPECT_EQ(request.Jobs, c.jobs);
    EXPECT_EQ(request.Names, c.names);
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

TEST_F(CollectionTest, FolderGivesItsCaveFilesInByteOrder) {
  std::filesystem::create_directories("games/deeper");
  // Upper case sorts first because "C" (0x43) and "Z" (0x5A) are lower bytes than "a" (0x61). The
  // extension matches in either case, "bd" without a dot does not count, and the subfolder is not
  // entered.
  for (const char* name : {"games/b.bd", "games/a.bd", "games/C.BD", "games/Z.Bd", "games/x.txt",
                           "games/bd", "games/deeper/d.bd", "other.bd"}) {
    WriteFile(name, "");
  }
  // A folder is no cave file, even with the right extension.
  std::filesystem::create_directory("games/folder.bd");
  const std::vector<std::string> expected = {"games/C.BD", "games/Z.Bd", "games/a.bd",
                                             "games/b.bd"};
  EXPECT_EQ(CollectionGames({"games"}), expected);
  // The trailing slash must not be doubled in the resulting paths.
  EXPECT_EQ(CollectionGames({"games/"}), expected);
  // Names as given, folders expanded in place, a name that is nothing stays a name.
  EXPECT_EQ(
      CollectionGames({"other.bd", "games/deeper", "missing.bd", "games/x.txt"}),
      (std::vector<std::string>{"other.bd", "games/deeper/d.bd", "missing.bd", "games/x.txt"}));
  std::filesystem::create_directory("empty");
  EXPECT_EQ(CollectionGames({"empty"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace cavalith
