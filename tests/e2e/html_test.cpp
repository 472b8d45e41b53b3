// Whole runs that write the HTML page: the default template, the page's order and picture names,
// and the page's faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

// The tail of the console when the page's creation fails after it was begun: the error follows the
// progress words on the same line. Tests compare it with the end of the console only, as the
// pictures' messages come before it.
const char kError24[] =
    "Writing HTML file... Error: Creation of HTML file failed!\n"
    "Press ENTER to exit.\n";

// Two caves and an intermission of two levels, each built from an empty objects section.
std::string SmallGame(const std::string& levels = "2") {
  // The levels value also decides the picture names that the tests expect: "2" gives
  // game_cave01_level1, "1" gives game_cave01 with no level part. Caves=3 has to agree with the
  // number of entries in caves below.
  std::string game =
      "[BDCFF]\n[game]\nName=Small Game\nAuthor=Someone\nLevels=" + levels + "\nCaves=3\n\n";
  // Some values here are looked up in the page later, such as the 0.5 of the third entry, and its
  // Intermission=true makes the one intermission card.
  const char* caves[] = {"Name=First\nCaveTime=150 140\nDiamondsRequired=10 12\n",
                         "Name=Second\nAmoebaTime=40\nRemark=A remark\n",
                         "Name=Third\nIntermission=true\nSlimePermeability=0.5\n"};
  for (const char* cave : caves) {
    game += std::string("[cave]\n") + cave +
            "Colors=Black Black Orange Gray1 White\n[objects]\n[/objects]\n[/cave]\n";
  }
  return game + "[/game]\n[/BDCFF]\n";
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HtmlTest, DefaultTemplateListsEveryCave) {
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", SmallGame());
  RunResult r = dir.Run({"game.bd"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("Writing HTML file... Done.\n"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Warning"), std::string::npos) << r.console;
  std::string page = dir.Read("game.html");
  // rfind from position 0 can match only at the very start, so this checks how the page begins
  // without searching the rest.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0),
            0u);
  EXPECT_NE(page.find("<title>Small Game &ndash; caves</title>"), std::string::npos);
  EXPECT_EQ(Count(page, "<article class=\"card Cave\">"), 2u);
  EXPECT_EQ(Count(page, "<article class=\"card Intermission\">"), 1u);
  for (const char* picture :
       {"game_cave01_level1.bmp", "game_cave02_level1.bmp", "game_cave03_level1.bmp"}) {
    EXPECT_TRUE(dir.Exists(picture)) << picture;
    // The quotes around the name restrict the count to whole quoted values; the name inside a
    // longer text would not count.
    EXPECT_EQ(Count(page, std::string("\"") + picture + "\""), 2u) << picture;  // link, picture
  }
  // The heading holds the name, and the number for a cave without one; every picture its size.
  EXPECT_NE(
      page.find("<h2><span class=\"name\">Second</span><span class=\"number\">Cave 2</span></h2>"),
      std::string::npos);
  EXPECT_EQ(Count(page, "width=\"648\" height=\"360\""), 3u);
  EXPECT_NE(page.find("<dd>0.5</dd>"), std::string::npos);
  EXPECT_NE(page.find("<dd>Someone</dd>"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  // Nothing of the template's own syntax reaches the page.
  EXPECT_EQ(page.find('['), std::string::npos);
  // This also bars a plain # from the default template's output, so a link to a #part or a #rrggbb
  // colour added there would fail here.
  EXPECT_EQ(page.find('#'), std::string::npos);
  EXPECT_NE(dir.Read("Cavalith_v1-2.log").find("BMP pics created.\nHTML output file written.\n"),
            std::string::npos);
}

TEST(HtmlTest, PageOrderAndPictureNamesFollowThePreferences) {
  // Each row gives the settings, the Levels value and the exact page. LevelMode=1 lists all caves
  // of level 1 and then those of level 2 (1.1 2.1 3.1 1.2), LevelMode=2 all levels of a cave
  // together (1.1 1.2 2.1). With one level, [Level] is empty, hence "1.=".
  struct Case {
    const char* preferences;
    const char* levels;
    const char* page;
  } cases[] = {
      {"ConvertAllLevels=on\nLevelMode=1\n", "2",
       "H 1.1=game_cave01_level1.gif 2.1=game_cave02_level1.gif 3.1=game_cave03_level1.gif "
       "1.2=game_cave01_level2.gif 2.2=game_cave02_level2.gif 3.2=game_cave03_level2.gif T"},
      {"ConvertAllLevels=on\nLevelMode=2\n", "2",
       "H 1.1=game_cave01_level1.gif 1.2=game_cave01_level2.gif 2.1=game_cave02_level1.gif "
       "2.2=game_cave02_level2.gif 3.1=game_cave03_level1.gif 3.2=game_cave03_level2.gif T"},
      {"ConvertAllLevels=off\nLevelMode=2\n", "2",
       "H 1.1=game_cave01_level1.gif 2.1=game_cave02_level1.gif 3.1=game_cave03_level1.gif T"},
      {"ConvertAllLevels=on\n", "1",
       "H 1.=game_cave01.gif 2.=game_cave02.gif 3.=game_cave03.gif T"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.CopyResources();
    // The three zeros keep empty lines out of the page, so that it can be compared as a single
    // line.
    dir.Write("preferences.txt", std::string(c.preferences) +
                                     "FormatPicsInHTML=gif\nEmptyLinesAfterTitle=0\n"
                                     "EmptyLinesAfterCave=0\nEmptyLinesAfterIntermission=0\n");
    // Only what stands between #HTML-begin# and #HTML-end# reaches the page. The part between the
    // #Caves marks repeats for each picture, and its leading space separates the entries.
    dir.Write("html_structure.txt",
              "# # # # # # # #\n#HTML-begin#H#Caves-begin# [Screen].[Level]=[Filename]"
              "#Caves-end# T#HTML-end#\n");
    dir.Write("game.bd", SmallGame(c.levels));
    RunResult r = dir.Run({"game.bd"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(dir.Read("game.html"), c.page) << c.preferences;
  }
}

TEST(HtmlTest, NoPageWithMakeHtmlOff) {
  WorkDir dir;
  dir.CopyResources();
  dir.Write("preferences.txt", "MakeHTML=off\n");
  std::filesystem::remove(dir.path() / "html_structure.txt");  // not read either
  dir.Write("game.bd", SmallGame());
  RunResult r = dir.Run({"game.bd"});
  // Success here shows that the template was not needed: with the page on, the same missing file
  // ends the run with status 1.
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console.find("HTML"), std::string::npos) << r.console;
  EXPECT_FALSE(dir.Exists("game.html"));
}

TEST(HtmlTest, MissingTemplateComesAfterThePictures) {
  WorkDir dir;
  dir.CopyResources();
  std::filesystem::remove(dir.path() / "html_structure.txt");
  dir.Write("game.bd", SmallGame());
  RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 1);
  // The error stands on a line of its own, without "Writing HTML file...", because a missing
  // template is found before the page is begun.
  EXPECT_NE(r.console.find("Creating pics of caves  1 2 3.\n"
                           "Error: HTML structure file not found!\nPress ENTER to exit.\n"),
            std::string::npos)
      << r.console;
  EXPECT_TRUE(dir.Exists("game_cave03_level1.bmp"));
  EXPECT_FALSE(dir.Exists("game.html"));
}

TEST(HtmlTest, PageNeverOverwritesTheCaveFile) {
  WorkDir dir;
  dir.CopyResources();
  // The page takes the cave file's name with the ending .html, so a cave file already called
  // game.html collides with its own page.
  dir.Write("game.html", SmallGame());
  RunResult r = dir.Run({"game.html"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console.substr(r.console.size() - std::string(kError24).size()), kError24);
  EXPECT_EQ(dir.Read("game.html"), SmallGame());
  // The pictures are made before the page, so they exist although the run fails.
  EXPECT_TRUE(dir.Exists("game_cave01_level1.bmp"));
}

TEST(HtmlTest, FailingPageWriteIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", SmallGame());
  // Writes to /dev/full fail as on a full disk, while opening it succeeds. The link thus brings
  // the failure at the writing of the page.
  std::filesystem::create_symlink("/dev/full", dir.path() / "game.html");
  RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console.substr(r.console.size() - std::string(kError24).size()), kError24);
  std::string log = dir.Read("Cavalith_v1-2.log");
  EXPECT_EQ(log.find("HTML output file written."), std::string::npos);
  // 37 is the length of this line with its newline. The log ends with the error itself; the prompt
  // to press ENTER appears on the console only.
  EXPECT_EQ(log.substr(log.size() - 37), "Error: Creation of HTML file failed!\n");
}

}  // namespace
}  // namespace cavalith_e2e
