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

// Every test starts from the same game, whose texts hold HTML special characters and whose file
// names hold a space, a two-byte UTF-8 letter and "#", so a value written without its escaping
// fails the comparison. Googletest builds a new fixture for each test, so a test may change game_
// and settings_ freely.
class IndexPageTest : public CavalithTest {
 protected:
  IndexPageTest() {
    game_.GameInfo.GameName = "Tom & <Jerry>";
    game_.GameInfo.Author = "O'Neil \"Bo\"";
    game_.GameInfo.Date = "2007";
    game_.GameInfo.Levels = 5;
    game_.GameInfo.Caves = 20;  // as the file says; [Caves] is the caves read
    game_.CavesRead = 16;
    game_.PageFile = "my games/Höhle #1.html";
    game_.Picture = "my games/Höhle #1_cave01_level1.bmp";
  }
  IndexEntry game_;
  SettingsRecord settings_;
};

TEST_F(IndexPageTest, EveryKeywordWritesItsValue) {
  struct Case {
    const char* part;
    std::string expected;
  };
  // Fields the constructor leaves unset must vanish without a trace, hence the bare bars after
  // 2007. In a link "/" stays, but "#" becomes %23, as a browser would take it for the start of a
  // fragment. The 648x360 comes from settings_ left at its defaults.
  const Case cases[] = {
      {"[GameName]", "Tom &amp; &lt;Jerry&gt;"},
      {"[Author]", "O&#39;Neil &quot;Bo&quot;"},
      {"[Date]|[WWW]|[GraphicsSet]|[CharacterSet]|[GameRemark]", "2007||||"},
      {"[Levels] [Caves]", "5 16"},
      {"[PageFile]", "my%20games/H%C3%B6hle%20%231.html"},
      {"[Picture]", "my%20games/H%C3%B6hle%20%231_cave01_level1.bmp"},
      {"[PictureWidth]x[PictureHeight]", "648x360"},
      {"#[GameNumber]", "#7"},
      {"no keyword at all", "no keyword at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(ExpandIndexPart(c.part, 1, game_, 7, settings_, report_), c.expected);
  }
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(IndexPageTest, ValuesThatTheGameLacks) {
  // A count of 0 means no value here: the keyword gives empty text, not "0".
  game_.GameInfo.Levels = 0;
  game_.Picture.clear();
  EXPECT_EQ(ExpandIndexPart("<[Levels]><[Picture]>", 1, game_, 1, settings_, report_), "<><>");
}

TEST_F(IndexPageTest, PictureNamedAsThePageNamesItsPictures) {
  // The folder and base name of Picture stay and only the extension gives way to this setting, so
  // the stored .png is linked as .gif.
  settings_.FormatPicsInHTML = "gif";
  settings_.BorderWidth = 0;
  settings_.PictureWidth = 640;
  settings_.PictureHeight = 352;
  game_.Picture = "sub/game_cave01.png";
  EXPECT_EQ(
      ExpandIndexPart("[Picture] [PictureWidth] [PictureHeight]", 1, game_, 1, settings_, report_),
      "sub/game_cave01.gif 640 352");
}

TEST_F(IndexPageTest, UnknownKeywordIsWarnedAtItsLineOfTheIndexTemplate) {
  SetDetails(true);
  EXPECT_EQ(ExpandIndexPart("a\n[Screen]b\n\n[GameName", 10, game_, 1, settings_, report_),
            "a\nb\n\n");
  EXPECT_EQ(ConsoleText(),
            "Warning: Unknown command string in HTML structure file!\n"
            "index_structure.txt:11: \"[Screen]\" is no keyword\n"
            "Warning: Unknown command string in HTML structure file!\n"
            "index_structure.txt:13: \"[GameName\" has no closing \"]\"\n");
}

TEST_F(IndexPageTest, IndexIsHeadGamesAndTailInOrder) {
  HtmlStructureRecord structure;
  structure.HtmlHeadPart = "<h1>[GameName]</h1>\n";
  structure.HtmlCavePart = "<p>[GameNumber]: [GameName]</p>\n";
  structure.HtmlTailPart = "[GameName] stays\n";
  IndexEntry second = game_;
  second.GameInfo.GameName = "Second";
  // The head is expanded once, with the first game's values; the cave part once for each game,
  // numbered from 1; the tail is copied with its keywords untouched.
  WriteIndexPage({game_, second}, settings_, structure, files_, report_);
  EXPECT_EQ(ReadFile("index.html"),
            "<h1>Tom &amp; &lt;Jerry&gt;</h1>\n<p>1: Tom &amp; &lt;Jerry&gt;</p>\n"
            "<p>2: Second</p>\n[GameName] stays\n");
}

TEST_F(IndexPageTest, NoGameNoIndex) {
  // An empty list must return before the file is created, as the head has no game to take values
  // from.
  WriteIndexPage({}, settings_, HtmlStructureRecord(), files_, report_);
  EXPECT_FALSE(std::filesystem::exists("index.html"));
}

TEST_F(IndexPageTest, IndexThatIsAnInputIsError24AndStaysAsItWas) {
  WriteFile("index.html", "mine");
  files_.AddInput("index.html");
  const Fault fault =
      FaultOf([&] { WriteIndexPage({game_}, settings_, HtmlStructureRecord(), files_, report_); });
  EXPECT_EQ(fault.Code, ErrorCode::kPageFailed);
  EXPECT_EQ(fault.Place.FaultFile, "index.html");
  // The unchanged text shows that the name is checked against the inputs before the file is opened
  // for writing, which would have emptied it.
  EXPECT_EQ(ReadFile("index.html"), "mine");
}

}  // namespace
}  // namespace cavalith
