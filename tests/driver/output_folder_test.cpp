// The output folder: the names of a cave file's outputs under it, never outside it, and the
// folders made for them.
#include "driver/output_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace cavalith {
namespace {

class OutputFolderTest : public CavalithTest {};

TEST_F(OutputFolderTest, CaveFileMirroredBelowTheOutputFolder) {
  const std::string here = std::filesystem::current_path().string();
  const std::string own = std::filesystem::current_path().filename().string();
  struct Case {
    std::string cave_file;
    std::string out_folder;
    std::string expected;
  };
  const Case cases[] = {
      {"x.bd", "site", "site/x.bd"},
      {"games/a/x.bd", "site", "site/games/a/x.bd"},
      {"games/a/x.bd", "site/", "site/games/a/x.bd"},
      {"./games//a/./x.bd", "out/site", "out/site/games/a/x.bd"},
      {"games/../x.bd", "site", "site/x.bd"},
      {"../coll/x.bd", "site", "site/_up/coll/x.bd"},
      {"../../x.bd", "site", "site/_up/_up/x.bd"},
      {"../" + own + "/games/x.bd", "site", "site/games/x.bd"},  // back into the working folder
      {here + "/games/x.bd", "site", "site/games/x.bd"},
      {"games/.old/x.y.bd", "site", "site/games/.old/x.y.bd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cave_file);
    EXPECT_EQ(OutputName(c.cave_file, c.out_folder), c.expected);
  }
}

TEST_F(OutputFolderTest, FoldersOfTheWayMadeAsNeeded) {
  OutputFolders folders;
  std::string folder;
  EXPECT_FALSE(folders.MakeFoldersOf("site/games/a/x_cave01.bmp", folder));
  EXPECT_TRUE(std::filesystem::is_directory("site/games/a"));
  EXPECT_EQ(folder, "");
  // Again: the folders are there.
  EXPECT_FALSE(folders.MakeFoldersOf("site/games/a/x.html", folder));
  EXPECT_FALSE(folders.MakeFoldersOf("x.html", folder));
  // A file where a folder must be is the reason, at its name.
  WriteFile("site/file", "not a folder");
  EXPECT_TRUE(folders.MakeFoldersOf("site/file/deeper/x.html", folder));
  EXPECT_EQ(folder, "site/file");
  EXPECT_EQ(ReadFile("site/file"), "not a folder");
  // A folder that could not be made is not taken for made: once the way is clear, it is.
  std::filesystem::remove("site/file");
  EXPECT_FALSE(folders.MakeFoldersOf("site/file/deeper/x.html", folder));
  EXPECT_TRUE(std::filesystem::is_directory("site/file/deeper"));
  // What one run made is its own: the next run makes the folders again.
  std::filesystem::remove_all("site");
  OutputFolders next_run;
  EXPECT_FALSE(next_run.MakeFoldersOf("site/games/a/x.html", folder));
  EXPECT_TRUE(std::filesystem::is_directory("site/games/a"));
}

}  // namespace
}  // namespace cavalith
