// The index page of a collection: each keyword of the index template, the texts escaped and the
// paths written as links from the index, unknown keywords warned at their line; the page as a
// whole made from its three parts.
#include "html/index_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace cavalith {
namespace {

// Checks how the index template's text is expanded for one game and how a whole index is put
// together from several. The fixture fills one game, and the tests change that game or the
// settings before they expand a short piece of template or write a page. Expansion is compared as
// a returned string, with warnings read from the console. Whole pages are written through the
// run's output files and read back from disk, so refusals can be checked by their fault and by
// what is left on disk.
class IndexPageTest : public CavalithTest {
 protected:
  IndexPageTest() {
    // The name and the author together hold the five characters that HTML escapes: ampersand, both
    // angle brackets, apostrophe and double quote.
    game_.GameInfo.GameName = "Tom & <Jerry>";
    game_.GameInfo.Author = "O'Neil \"Bo\"";
    game_.GameInfo.Date = "2007";
    game_.GameInfo.Levels = 5;
    game_.GameInfo.Caves = 20;  // as the file says; [Caves] is the caves read
    game_.CavesRead = 16;
    // The space, the two-byte ö and the "#" must be percent-encoded in a link, or "#" would start
    // a fragment; the "/" has to stay as it is.
    game_.PageFile = "my games/Höhle #1.html";
    game_.Picture = "my games/Höhle #1_cave01_level1.bmp";
    game_.CaveNames = {"A & B", "Cave 2", "<i>"};
  }
  IndexEntry game_;
  SettingsRecord settings_;
};

TEST_F(IndexPageTest, EveryKeywordWritesItsValue) {
  struct Case {
    const char* part;
    std::string expected;
  };
  // Keywords whose fields the fixture leaves unset expand to nothing, hence "2007||||". The
  // picture size comes without a picture file on disk, as this test creates none.
  const Case cases[] = {
      {"[GameName]", "Tom &amp; &lt;Jerry&gt;"},
      {"[Author]", "O&#39;Neil &quot;Bo&quot;"},
      {"[Date]|[WWW]|[GraphicsSet]|[CharacterSet]|[GameRemark]", "2007||||"},
      {"[Levels] [Caves]", "5 16"},
      {"[PageFile]", "my%20games/H%C3%B6hle%20%231.html"},
      {"[Picture]", "my%20games/H%C3%B6hle%20%231_cave01_level1.bmp"},
      {"[PictureWidth]x[PictureHeight]", "648x360"},
      {"#[GameNumber]", "#7"},
      {"[CaveNames]", "A &amp; B, Cave 2, &lt;i&gt;"},
      {"[Folder]", "my games"},
      {"<[FolderHeading]>", "<>"},  // not the first game of its folder
      {"[FirstPicture]",
       "<img src=\"my%20games/H%C3%B6hle%20%231_cave01_level1.bmp\" width=\"648\" "
       "height=\"360\" alt=\"First cave of Tom &amp; &lt;Jerry&gt;\" loading=\"lazy\" "
       "decoding=\"async\">"},
      {"no keyword at all", "no keyword at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // In {7, false}, 7 is the game's number in the index and false says that it does not open a
    // new folder, which leaves [FolderHeading] empty.
    EXPECT_EQ(ExpandIndexPart(c.part, 1, game_, {7, false}, settings_, report_), c.expected);
  }
  // An empty value is not an unknown keyword, so [WWW] and its like must not warn.
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(IndexPageTest, ValuesThatTheGameLacks) {
  // Zero levels are written as nothing, not as "0".
  game_.GameInfo.Levels = 0;
  // Without a picture, [FirstPicture] drops the whole img element rather than leaving one with an
  // empty src.
  game_.Picture.clear();
  game_.CaveNames.clear();
  EXPECT_EQ(ExpandIndexPart("<[Levels]><[Picture]><[FirstPicture]><[CaveNames]>", 1, game_, {},
                            settings_, report_),
            "<><><><>");
  // The index's own folder, and its heading before its first game.
  game_.PageFile = "top.html";
  // A page path without "/" belongs to folder ".". With true as the second value the heading is
  // written, ending in its own line break.
  EXPECT_EQ(ExpandIndexPart("[Folder]|[FolderHeading]", 1, game_, {1, true}, settings_, report_),
            ".|<h2 class=\"folder\">.</h2>\n");
}

TEST_F(IndexPageTest, PictureNamedAsThePageNamesItsPictures) {
  // Only the extension follows the format setting: sub/game_cave01.png becomes
  // sub/game_cave01.gif, with folder and stem kept.
  settings_.FormatPicsInHTML = "gif";
  settings_.BorderWidth = 0;
  settings_.PictureWidth = 640;
  settings_.PictureHeight = 352;
  game_.Picture = "sub/game_cave01.png";
  EXPECT_EQ(
      ExpandIndexPart("[Picture] [PictureWidth] [PictureHeight]", 1, game_, {}, settings_, report_),
      "sub/game_cave01.gif 640 352");
}

TEST_F(IndexPageTest, UnknownKeywordIsWarnedAtItsLineOfTheIndexTemplate) {
  SetDetails(true);
  EXPECT_EQ(ExpandIndexPart("a\n[Screen]b\n\n[GameName", 10, game_, {}, settings_, report_),
            "a\nb\n\n");
  EXPECT_EQ(ConsoleText(),
            "Warning: Unknown command string in HTML structure file!\n"
            "index_structure.txt:11: \"[Screen]\" is no keyword\n"
            "Warning: Unknown command string in HTML structure file!\n"
            "index_structure.txt:13: \"[GameName\" has no closing \"]\"\n");
}

TEST_F(IndexPageTest, IndexIsHeadGamesAndTailInOrder) {
  HtmlStructureRecord structure;
  // Keywords in the head take the first game's values; the tail is copied as it stands, so its
  // [GameName] stays unexpanded.
  structure.HtmlHeadPart = "<h1>[GameName]</h1>\n";
  structure.HtmlCavePart = "<p>[GameNumber]: [GameName]</p>\n";
  structure.HtmlTailPart = "[GameName] stays\n";
  IndexEntry second = game_;
  second.GameInfo.GameName = "Second";
  WriteIndexPage({game_, second}, settings_, structure, kIndexFileName, files_, report_);
  EXPECT_EQ(ReadFile("index.html"),
            "<h1>Tom &amp; &lt;Jerry&gt;</h1>\n<p>1: Tom &amp; &lt;Jerry&gt;</p>\n"
            "<p>2: Second</p>\n[GameName] stays\n");
}

TEST_F(IndexPageTest, GroupedIndexListsFolderByFolderInNaturalOrder) {
  // The names mix one and two digits: plain character order would put g10 before g2 and a10 before
  // a2, natural order the reverse.
  const std::vector<std::string> pages = {"g10.html",  "b/x.html",   "g2.html",    "a/g10.html",
                                          "a/g2.html", "b/c/y.html", "a10/z.html", "a2/z.html"};
  std::vector<IndexEntry> games;
  for (const std::string& page : pages) {
    games.push_back(game_);
    games.back().PageFile = page;
    games.back().GameInfo.GameName = page;
  }
  // IndexOrder returns positions in games, which match those in pages, so they can be turned back
  // into names. Ungrouped, the given order is kept.
  const auto listed = [&](bool grouped) {
    std::vector<std::string> names;
    for (const size_t i : IndexOrder(games, grouped)) names.push_back(pages[i]);
    return names;
  };
  EXPECT_EQ(listed(false), pages);
  // The index's own folder comes first, then a, a2, a10, b and b/c, with the pages sorted inside
  // each.
  EXPECT_EQ(listed(true),
            (std::vector<std::string>{"g2.html", "g10.html", "a/g2.html", "a/g10.html", "a2/z.html",
                                      "a10/z.html", "b/x.html", "b/c/y.html"}));
  HtmlStructureRecord structure;
  structure.HtmlCavePart = "[FolderHeading][GameNumber] [GameName]\n";
  // Into the folder the index is named in, which must exist.
  EXPECT_EQ(ErrorCodeOf([&] {
              WriteIndexPage({games[1]}, settings_, structure, "out/all.html", files_, report_);
            }),
            24);
  std::filesystem::create_directory("out");
  // The games go in unsorted. Numbers follow the listed order across folders, and a heading comes
  // only where the folder changes: three headings for four games.
  WriteIndexPage({games[1], games[0], games[4], games[2]}, settings_, structure, "out/all.html",
                 files_, report_);
  EXPECT_EQ(ReadFile("out/all.html"),
            "<h2 class=\"folder\">.</h2>\n1 g2.html\n2 g10.html\n"
            "<h2 class=\"folder\">a</h2>\n3 a/g2.html\n<h2 class=\"folder\">b</h2>\n4 b/x.html\n");
}

TEST_F(IndexPageTest, NoGameNoIndex) {
  // An empty list is no error, but it leaves no file behind, not even an empty page.
  WriteIndexPage({}, settings_, HtmlStructureRecord(), kIndexFileName, files_, report_);
  EXPECT_FALSE(std::filesystem::exists("index.html"));
}

TEST_F(IndexPageTest, IndexThatIsAnInputIsError24AndStaysAsItWas) {
  WriteFile("index.html", "mine");
  files_.AddInput("index.html");
  // The fault is kept whole, so that both its code and the file it names can be checked. The final
  // read shows that the refusal came before the old content was touched.
  const Fault fault = FaultOf([&] {
    WriteIndexPage({game_}, settings_, HtmlStructureRecord(), kIndexFileName, files_, report_);
  });
  EXPECT_EQ(fault.Code, ErrorCode::kPageFailed);
  EXPECT_EQ(fault.Place.FaultFile, "index.html");
  EXPECT_EQ(ReadFile("index.html"), "mine");
}

}  // namespace
}  // namespace cavalith
