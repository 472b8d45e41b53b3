// HTML page: keywords and their conditions, the listing orders, the line-break lines, the
// console and log lines, and the faults of the page file.
#include "html/html_page.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/output_files.h"
#include "cavefile/cave_table.h"
#include "html/html_structure.h"
#include "plan/run_plan.h"
#include "report/fault.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

const char kWarning5[] = "Warning: Unknown command string in HTML structure file!\n";
const char kError24[] = "Error: Creation of HTML file failed!\nPress ENTER to exit.\n";
const char kOpening[] = "Opening text: # # # # # # # #\n";

class HtmlPageTest : public CavalithTest {
 protected:
  void SetUp() override {
    CavalithTest::SetUp();
    Defaults();
  }

  void TearDown() override {
    report_.CloseLog();  // an open file cannot be removed everywhere
    CavalithTest::TearDown();
  }

  // Starts the next case of a table afresh: empty working directory, game, settings, template
  // and console.
  void StartCase() {
    report_.CloseLog();
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::filesystem::remove_all(entry.path());
    }
    console_.Text.clear();
    Defaults();
  }

  // A game of one level and one cave, read from "game.bd", whose picture is "game_cave01.bmp";
  // the default settings, but no line-break lines.
  void Defaults() {
    game_->GameInfo = GameInfoRecord();
    for (CaveRecord& c : game_->CaveTable) c = CaveRecord();
    settings_ = SettingsRecord();
    structure_ = HtmlStructureRecord();
    picture_names_.clear();
    input_file_ = "game.bd";
    game_->GameInfo.GameName = "Test Game";
    game_->GameInfo.Levels = 1;
    game_->GameInfo.Caves = 1;
    game_->CaveTable[0].CaveName = "First";
    SetPictureName(0, 0, "game_cave01.bmp");
    settings_.EmptyLinesAfterTitle = 0;
    settings_.EmptyLinesAfterCave = 0;
    settings_.EmptyLinesAfterIntermission = 0;
  }

  // A cave with every property given, as the second cave of a game of three levels.
  void FillSecondCave() {
    game_->GameInfo = GameInfoRecord{"Name",     "2007-07-01",
                                     "Someone",  "example.invalid",
                                     "Original", "Font",
                                     "a remark", "a description",
                                     3,          4};
    CaveRecord& c = game_->CaveTable[1];
    c.CaveName = "Second";
    c.CaveRemark = "its remark";
    c.CaveDescription = "its <b>description</b>";
    c.Intermission = true;
    c.CaveDelay = 7;
    c.CaveTime[0] = 150;
    c.CaveTime[2] = 99;
    c.DiamondsRequired[0] = 10;
    c.DiamondsRequired[2] = 12;
    c.DiamondValue = 5;
    c.BonusDiamondValue = 20;
    c.SlimePermeability = "0.25 ";
    c.AmoebaTime = 30;
    c.MagicWallTime = 40;
    SetPictureName(1, 0, "game_cave02_level1.bmp");
    SetPictureName(1, 2, "game_cave02_level3.bmp");
  }

  // Names the picture of a level of a cave (both from 0) in place of the plan's name.
  void SetPictureName(int32_t cave, int32_t level, const std::string& name) {
    picture_names_.push_back({cave, level, name});
  }

  // The plan of converting input_file_ under the settings, with the names set by hand.
  RunPlan Plan() const {
    RunPlan plan = PlanRun(input_file_, game_->GameInfo, settings_);
    for (const RunPlan::Picture& named : picture_names_) {
      bool found = false;
      for (RunPlan::Picture& picture : plan.Pictures) {
        if (picture.Cave == named.Cave && picture.Level == named.Level) {
          picture.FileName = named.FileName;
          found = true;
        }
      }
      if (!found) plan.Pictures.push_back(named);
    }
    return plan;
  }

  // The run's input files, as the run names them: no output is made over them.
  void AddRunInputs(RunFiles& files) const {
    files.AddInput(kPreferencesFileName);
    files.AddInput(kHtmlStructureFileName);
    files.AddInput(input_file_);
    files.AddInput(settings_.GraphicsFile);
  }

  // Writes a page of the given parts by hand (head, one cave part, tail) and returns it.
  std::string PageOf(const std::string& cave_part, int32_t cave = 0, int32_t level = 0) {
    RunFiles files;  // each page as the only page of its run
    AddRunInputs(files);
    structure_.HtmlCavePart = cave_part;
    const RunPlan plan = Plan();
    HtmlPageWriter page(*game_, settings_, structure_, plan, report_);
    page.WriteHtmlHead(files);
    page.WriteHtmlCave(cave, level);
    page.WriteHtmlTail();
    return ReadFile("game.html");
  }

  // Reads the template and writes the whole page as the run does, as a run of its own; a fault
  // is reported as the run reports it. The error code, or -1 after a complete run.
  int RunPageStage() {
    RunFiles files;
    AddRunInputs(files);
    try {
      const HtmlStructureRecord structure = ReadHtmlStructure(resources_, report_);
      WriteHtmlPage(*game_, settings_, structure, Plan(), files, report_);
    } catch (const Fault& fault) {
      report_.ReportError(fault);
      return Number(fault.Code);
    }
    return -1;
  }

  // Writes "html_structure.txt" from its three parts and runs the whole page writer; returns
  // the error code, or -1 after a complete run.
  int WritePage(const std::string& head, const std::string& cave, const std::string& tail) {
    WriteFile("html_structure.txt", std::string(kOpening) + "#HTML-begin#" + head +
                                        "#Caves-begin#" + cave + "#Caves-end#" + tail +
                                        "#HTML-end#\n");
    return RunPageStage();
  }

  std::unique_ptr<Game> game_ = std::make_unique<Game>();
  SettingsRecord settings_;
  HtmlStructureRecord structure_;
  std::string input_file_;
  std::vector<RunPlan::Picture> picture_names_;
};

TEST_F(HtmlPageTest, EveryKeyword) {
  FillSecondCave();
  struct Case {
    const char* keyword;
    const char* value;
  } cases[] = {
      {"GameName", "Name"},
      {"Author", "Someone"},
      {"Date", "2007-07-01"},
      {"WWW", "example.invalid"},
      {"GraphicsSet", "Original"},
      {"CharacterSet", "Font"},
      {"Levels", "3"},
      {"Caves", "4"},
      {"GameRemark", "a remark"},
      {"GameDescription", "a description"},
      {"Filename", "game_cave02_level3.bmp"},
      {"Screen", "2"},
      {"Level", "3"},
      {"Type", "Intermission"},
      {"Delay", "7"},
      {"DiamondsRequired", "12"},
      {"DiamondValue", "5"},
      {"BonusDiamondValue", "20"},
      {"CaveName", "Second"},
      {"Time", "99"},
      {"SlimePermeability", "0.25 "},
      {"AmoebaTime", "30"},
      {"MagicWallTime", "40"},
      {"CaveRemark", "its remark"},
      {"CaveDescription", "its &lt;b&gt;description&lt;/b&gt;"},  // a text, not markup
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageOf(std::string("<") + c.keyword + "=[" + c.keyword + "]>", 1, 2),
              std::string("<") + c.keyword + "=" + c.value + ">")
        << c.keyword;
  }
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(HtmlPageTest, ConditionsOfNumbersNotGiven) {
  // InitCave's values: -1 for every number, empty texts, and a game of a single level.
  CaveRecord& c = game_->CaveTable[0];
  c.CaveDelay = c.CaveTime[0] = c.DiamondsRequired[0] = -1;
  c.DiamondValue = c.BonusDiamondValue = c.AmoebaTime = c.MagicWallTime = -1;
  EXPECT_EQ(PageOf("[Delay]|[AmoebaTime]|[MagicWallTime]|[SlimePermeability]|[Level]|"
                   "[DiamondsRequired]|[DiamondValue]|[BonusDiamondValue]|[Time]|[Type]"),
            "|||||-1|-1|-1|-1|Cave");
}

TEST_F(HtmlPageTest, ConditionsAtTheirBounds) {
  struct Case {
    const char* name;
    void (*set)(Game&);
    const char* part;
    const char* page;
  } cases[] = {
      {"delay 0", [](Game& g) { g.CaveTable[0].CaveDelay = 0; }, "[Delay]", "0"},
      {"delay -2", [](Game& g) { g.CaveTable[0].CaveDelay = -2; }, "[Delay]", ""},
      {"amoeba 0", [](Game& g) { g.CaveTable[0].AmoebaTime = 0; }, "[AmoebaTime]", "0"},
      {"amoeba -7", [](Game& g) { g.CaveTable[0].AmoebaTime = -7; }, "[AmoebaTime]", ""},
      {"magic 0", [](Game& g) { g.CaveTable[0].MagicWallTime = 0; }, "[MagicWallTime]", "0"},
      {"magic -1", [](Game& g) { g.CaveTable[0].MagicWallTime = -1; }, "[MagicWallTime]", ""},
      {"slime blank", [](Game& g) { g.CaveTable[0].SlimePermeability = " "; },
       "[SlimePermeability]", " "},
      {"levels 0", [](Game& g) { g.GameInfo.Levels = 0; }, "[Levels]|[Level]", "|"},
      {"levels -3", [](Game& g) { g.GameInfo.Levels = -3; }, "[Levels]|[Level]", "|"},
      {"levels 1", [](Game& g) { g.GameInfo.Levels = 1; }, "[Levels]|[Level]", "1|"},
      {"levels 2", [](Game& g) { g.GameInfo.Levels = 2; }, "[Levels]|[Level]", "2|1"},
      {"caves 0", [](Game& g) { g.GameInfo.Caves = 0; }, "[Caves]", ""},
      {"caves -1", [](Game& g) { g.GameInfo.Caves = -1; }, "[Caves]", ""},
      {"required -9", [](Game& g) { g.CaveTable[0].DiamondsRequired[0] = -9; },
       "[DiamondsRequired]", "-9"},
      {"time -2147483647", [](Game& g) { g.CaveTable[0].CaveTime[0] = -2147483647; }, "[Time]",
       "-2147483647"},
      {"intermission", [](Game& g) { g.CaveTable[0].Intermission = true; }, "[Type]",
       "Intermission"},
  };
  for (const Case& c : cases) {
    StartCase();
    c.set(*game_);
    EXPECT_EQ(PageOf(c.part), c.page) << c.name;
  }
}

TEST_F(HtmlPageTest, PictureSizeFollowsTheBorderWidthOfThePreferences) {
  // The size is the one the pictures are drawn at, derived from the preferences as read.
  struct Case {
    const char* border;
    const char* width;
    const char* height;
  } cases[] = {
      {"0", "640", "352"},
      {"4", "648", "360"},
      {"-100", "440", "152"},
      {"2147483647", "4294967934", "4294967646"},  // beyond 32 bits, written whole
  };
  for (const Case& c : cases) {
    StartCase();
    WriteFile("preferences.txt", std::string("BorderWidth=") + c.border + "\n");
    settings_ = ReadPreferences(resources_, report_);
    // The fixture's line-break lines, so that the page shows the sizes alone.
    settings_.EmptyLinesAfterTitle = 0;
    settings_.EmptyLinesAfterCave = 0;
    settings_.EmptyLinesAfterIntermission = 0;
    structure_.HtmlHeadPart = "[PictureWidth]x[PictureHeight]|";
    EXPECT_EQ(PageOf("<img width=\"[PictureWidth]\" height=\"[PictureHeight]\">"),
              std::string(c.width) + "x" + c.height + "|<img width=\"" + c.width + "\" height=\"" +
                  c.height + "\">")
        << "BorderWidth " << c.border;
    EXPECT_EQ(ConsoleText(), "") << "BorderWidth " << c.border;
  }
}

TEST_F(HtmlPageTest, FilenameTakesTheFormatForItsLastThreeCharacters) {
  struct Case {
    const char* picture;
    const char* format;
    const char* name;
  } cases[] = {
      {"mygame_cave01_level1.bmp", "gif", "mygame_cave01_level1.gif"},
      {"mygame_cave01_level1.bmp", "bmp", "mygame_cave01_level1.bmp"},
      {"game_cave01.bmp", "", "game_cave01."},
      {"game_cave01.bmp", " png ", "game_cave01.%20png%20"},
      {"", "gif", "gif"},
      {"ab", "gif", "gif"},
      {"abc", "gif", "gif"},
      // "bmp" names the picture as written, so a page of PNG pictures works by default.
      {"mygame_cave01_level1.png", "bmp", "mygame_cave01_level1.png"},
      {"mygame_cave01_level1.png", "png", "mygame_cave01_level1.png"},
      {"mygame_cave01_level1.png", "gif", "mygame_cave01_level1.gif"},
      {"ab", "bmp", "ab"},
      {"", "bmp", "bmp"},  // a picture never named keeps the old rule
  };
  for (const Case& c : cases) {
    picture_names_.clear();
    SetPictureName(0, 0, c.picture);
    settings_.FormatPicsInHTML = c.format;
    EXPECT_EQ(PageOf("[Filename]"), c.name) << c.picture << " " << c.format;
  }
}

TEST_F(HtmlPageTest, FilenameLeavesTheFolderPartOut) {
  // The page lies in the folder of its pictures, so it names them without their folder part.
  struct Case {
    const char* picture;
    const char* format;
    const char* name;
  } cases[] = {
      {"pics/game_cave01.bmp", "bmp", "game_cave01.bmp"},
      {"pics/game_cave01.bmp", "gif", "game_cave01.gif"},
      {"./x_cave01.bmp", "bmp", "x_cave01.bmp"},
      {"../d/x_cave01.bmp", "bmp", "x_cave01.bmp"},
      {"sub.dir/x_cave01_level2.bmp", "bmp", "x_cave01_level2.bmp"},
      {"/abs/olute/x_cave01.bmp", "bmp", "x_cave01.bmp"},
      {"pics/", "gif", "gif"},
      {"pics/ab", "gif", "gif"},
#ifdef _WIN32
      {"caves\\x_cave01.bmp", "bmp", "x_cave01.bmp"},
      {"C:x_cave01.bmp", "bmp", "x_cave01.bmp"},
      {"C:\\caves\\x_cave01.bmp", "gif", "x_cave01.gif"},
      {"a\\b/c\\x_cave01.bmp", "bmp", "x_cave01.bmp"},
#else
      // "\\" and ":" are ordinary characters of a file name here.
      {"caves\\x_cave01.bmp", "bmp", "caves%5Cx_cave01.bmp"},
      {"C:x_cave01.bmp", "bmp", "C%3Ax_cave01.bmp"},
      {"a\\b/c\\x_cave01.bmp", "gif", "c%5Cx_cave01.gif"},
#endif
  };
  for (const Case& c : cases) {
    picture_names_.clear();
    SetPictureName(0, 0, c.picture);
    settings_.FormatPicsInHTML = c.format;
    EXPECT_EQ(PageOf("[Filename]"), c.name) << c.picture << " " << c.format;
  }
}

// The picture's name is written as a URL path: every byte but A-Z a-z 0-9 - . _ ~ as "%" and
// two capital hex digits, the name's bytes as they stand (UTF-8 or Latin-1 alike).
TEST_F(HtmlPageTest, FilenameIsWrittenAsAUrlPath) {
  struct Case {
    const char* picture;
    const char* format;
    const char* name;
  } cases[] = {
      {"Level #2_cave01.bmp", "bmp", "Level%20%232_cave01.bmp"},
      {"100%_cave01.bmp", "bmp", "100%25_cave01.bmp"},
      {"a\"b'c&d<e>f_cave01.bmp", "bmp", "a%22b%27c%26d%3Ce%3Ef_cave01.bmp"},
      {"what?_cave01.bmp", "bmp", "what%3F_cave01.bmp"},
      {"H\xC3\xB6hle_cave01.bmp", "bmp", "H%C3%B6hle_cave01.bmp"},
      {"caf\xE9_cave01.bmp", "bmp", "caf%E9_cave01.bmp"},
      {"\xFF\x01\x7F_cave01.bmp", "bmp", "%FF%01%7F_cave01.bmp"},
      {"tab\there_cave01.bmp", "bmp", "tab%09here_cave01.bmp"},
      {"+=,;@$!*()[]{}|^`_cave01.bmp", "bmp",
       "%2B%3D%2C%3B%40%24%21%2A%28%29%5B%5D%7B%7D%7C%5E%60_cave01.bmp"},
      {"AZaz09-._~_cave01.bmp", "bmp", "AZaz09-._~_cave01.bmp"},  // unchanged
      {".hidden_cave01.bmp", "bmp", ".hidden_cave01.bmp"},
      {"sub dir/my game_cave01.bmp", "bmp", "my%20game_cave01.bmp"},  // folder part left out
      {"game_cave01.bmp", "j#g", "game_cave01.j%23g"},                // the format too
      {"my game_cave01.bmp", "", "my%20game_cave01."},
      {"", "a b", "a%20b"},
  };
  for (const Case& c : cases) {
    picture_names_.clear();
    SetPictureName(0, 0, c.picture);
    settings_.FormatPicsInHTML = c.format;
    EXPECT_EQ(PageOf("[Filename]"), c.name) << c.picture << " " << c.format;
    EXPECT_EQ(PageOf("<img src=\"[Filename]\">"), std::string("<img src=\"") + c.name + "\">")
        << c.picture << " " << c.format;
  }
}

// Every text of the cave file is written as character data, in the head part and the cave
// part, between tags and inside an attribute's value alike; numbers and [Type] are unchanged,
// and so is the template's own markup and its tail part.
TEST_F(HtmlPageTest, TextsAreWrittenAsCharacterData) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<3", "&lt;3"},
      {"a > b", "a &gt; b"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"Jerry's", "Jerry&#39;s"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\" onmouseover=\"alert(1)", "&quot; onmouseover=&quot;alert(1)"},
      {"&amp;", "&amp;amp;"},  // a reference in the file is text too
      {"&<>\"'", "&amp;&lt;&gt;&quot;&#39;"},
      {"plain H\xC3\xB6hle \xE9 [x] #1 %20", "plain H\xC3\xB6hle \xE9 [x] #1 %20"},  // unchanged
      {"", ""},
  };
  // Each text keyword, with where its text is kept.
  struct Field {
    const char* keyword;
    std::string* text;
  };
  CaveRecord& cave = game_->CaveTable[0];
  const Field fields[] = {
      {"GameName", &game_->GameInfo.GameName},
      {"Author", &game_->GameInfo.Author},
      {"Date", &game_->GameInfo.Date},
      {"WWW", &game_->GameInfo.WWW},
      {"GraphicsSet", &game_->GameInfo.GraphicsSet},
      {"CharacterSet", &game_->GameInfo.CharacterSet},
      {"GameRemark", &game_->GameInfo.GameRemark},
      {"GameDescription", &game_->GameInfo.GameDescription},
      {"CaveName", &cave.CaveName},
      {"SlimePermeability", &cave.SlimePermeability},
      {"CaveRemark", &cave.CaveRemark},
      {"CaveDescription", &cave.CaveDescription},
  };
  for (const Field& f : fields) {
    for (const Case& c : cases) {
      StartCase();
      *f.text = c.text;
      const std::string keyword = std::string("[") + f.keyword + "]";
      const std::string part =
          "<p title=\"" + keyword + "\" data-x='" + keyword + "'>" + keyword + "</p>";
      const std::string written = std::string("<p title=\"") + c.written + "\" data-x='" +
                                  c.written + "'>" + c.written + "</p>";
      structure_.HtmlHeadPart = "<h1>" + keyword + "</h1>\n";
      structure_.HtmlTailPart = "<p>" + keyword + " & <i>tail</i></p>\n";
      EXPECT_EQ(PageOf(part), "<h1>" + std::string(c.written) + "</h1>\n" + written + "<p>" +
                                  keyword + " & <i>tail</i></p>\n")
          << f.keyword << " " << c.text;
    }
  }
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(HtmlPageTest, NumbersAndTypeAreWrittenAsTheyAre) {
  CaveRecord& c = game_->CaveTable[0];
  c.Intermission = true;
  c.CaveDelay = 3;
  c.CaveTime[0] = -1;
  EXPECT_EQ(PageOf("<a title=\"[Type] [Screen] [Delay] [Time]\">[Caves]&amp;[Levels]</a>"),
            "<a title=\"Intermission 1 3 -1\">1&amp;1</a>");
}

// A long text goes to the page in pieces, each escaped, whatever falls at a piece's edge.
TEST_F(HtmlPageTest, ALongTextIsEscapedWhole) {
  std::string text;
  std::string written;
  for (int i = 0; i < 40000; ++i) {
    text += "ab<c&";
    written += "ab&lt;c&amp;";
  }
  text += std::string(70000, 'z') + "'";
  written += std::string(70000, 'z') + "&#39;";
  game_->CaveTable[0].CaveRemark = text;
  const std::string page = PageOf("<p>[CaveRemark]</p>");
  EXPECT_EQ(page.size(), written.size() + 7);
  EXPECT_TRUE(page == "<p>" + written + "</p>");  // no page of megabytes in the output
}

TEST_F(HtmlPageTest, ExpandKeywordMovesPastTheClosingBracket) {
  struct Case {
    const char* part;
    size_t start;
    size_t end;
  } cases[] = {
      {"[GameName]after", 1, 10},
      {"x[Screen][Type]", 2, 9},
      {"[]", 1, 2},
      {"[Name]]", 1, 6},
      {"[[GameName]", 1, 11},
      {"[GameName", 1, 9},  // no "]": the rest of the part
      {"[", 1, 1},
  };
  for (const Case& c : cases) {
    size_t position = c.start;
    HtmlPageWriter page(*game_, settings_, structure_, Plan(), report_);
    page.ExpandKeyword(0, 0, c.part, position);
    EXPECT_EQ(position, c.end) << c.part;
  }
}

TEST_F(HtmlPageTest, UnknownKeywordsWriteNothingAndWarnEachTime) {
  OpenTestLog();
  EXPECT_EQ(PageOf("a[Name]b[gamename]c[ GameName ]d[GameName\n]e[]f[[Screen]g[Screen]"),
            "abcdefg1");
  std::string five;
  for (int i = 0; i < 6; ++i) five += kWarning5;
  EXPECT_EQ(ConsoleText(), five);
  EXPECT_EQ(LogText(), five);
}

TEST_F(HtmlPageTest, UnclosedBracketEndsThePartWithOneWarning) {
  game_->GameInfo.Caves = 2;
  game_->CaveTable[1].CaveName = "Second";
  ASSERT_EQ(WritePage("<h1>[GameName</h1>\n", "<p>[CaveName] and [Screen\n", "<i>[</i>"), -1);
  EXPECT_EQ(ReadFile("game.html"), "<h1><p>First and <p>Second and <i>[</i>");
  EXPECT_EQ(ConsoleText(),
            std::string("Writing HTML file... ") + kWarning5 + kWarning5 + kWarning5 + "Done.\n");
}

TEST_F(HtmlPageTest, WarningsStandBetweenTheProgressTextAndDone) {
  OpenTestLog();
  game_->GameInfo.Caves = 2;
  ASSERT_EQ(WritePage("[Head]", "[Screen][Cave]", "[Tail]"), -1);
  EXPECT_EQ(ReadFile("game.html"), "12[Tail]");
  EXPECT_EQ(ConsoleText(),
            std::string("Writing HTML file... ") + kWarning5 + kWarning5 + kWarning5 + "Done.\n");
  EXPECT_EQ(LogText(),
            std::string(kWarning5) + kWarning5 + kWarning5 + "HTML output file written.\n");
}

TEST_F(HtmlPageTest, CleanRunWritesProgressDoneAndLogLine) {
  OpenTestLog();
  ASSERT_EQ(WritePage("", "", ""), -1);
  EXPECT_EQ(ConsoleText(), "Writing HTML file... Done.\n");
  EXPECT_EQ(LogText(), "HTML output file written.\n");
}

TEST_F(HtmlPageTest, HeadKeywordsComeFromTheFirstCavesFirstLevel) {
  FillSecondCave();
  game_->CaveTable[0].CaveName = "First";
  game_->CaveTable[0].CaveTime[0] = 120;
  ASSERT_EQ(WritePage("[Screen] [CaveName] [Level] [Time] [Filename]|", "", ""), -1);
  EXPECT_EQ(ReadFile("game.html"), "1 First 1 120 game_cave01.bmp|");
}

TEST_F(HtmlPageTest, TailIsWrittenUnchanged) {
  ASSERT_EQ(WritePage("", "", "\n<p>[GameName] [Screen] [unknown</p>\n"), -1);
  EXPECT_EQ(ReadFile("game.html"), "\n<p>[GameName] [Screen] [unknown</p>\n");
  EXPECT_EQ(ConsoleText(), "Writing HTML file... Done.\n");
}

TEST_F(HtmlPageTest, ListingOrders) {
  struct Case {
    int32_t level_mode;
    bool convert_all_levels;
    const char* page;
  } cases[] = {
      {1, true, "(1,1)(2,1)(1,2)(2,2)"},
      {2, true, "(1,1)(1,2)(2,1)(2,2)"},
      {1, false, "(1,1)(2,1)"},
      {2, false, "(1,1)(2,1)"},
  };
  for (const Case& c : cases) {
    game_->GameInfo.Caves = 2;
    game_->GameInfo.Levels = 2;
    settings_.LevelMode = c.level_mode;
    settings_.ConvertAllLevels = c.convert_all_levels;
    ASSERT_EQ(WritePage("", "([Screen],[Level])", ""), -1);
    EXPECT_EQ(ReadFile("game.html"), c.page) << c.level_mode << c.convert_all_levels;
  }
}

TEST_F(HtmlPageTest, DefaultPreferencesListTheFirstLevelOfEveryCave) {
  settings_ = SettingsRecord();
  game_->GameInfo.Caves = 3;
  game_->GameInfo.Levels = 5;
  ASSERT_EQ(WritePage("H\n", "C[Screen].[Level]\n", "T\n"), -1);
  EXPECT_EQ(ReadFile("game.html"),
            "H\n<br>\n<br>\n<br>\n<br>\n"
            "C1.1\n<br>\n<br>\n"
            "C2.1\n<br>\n<br>\n"
            "C3.1\n<br>\n<br>\n"
            "T\n");
}

TEST_F(HtmlPageTest, CountsBeyondTheTableAreHeldToIt) {
  game_->GameInfo.Caves = MaxCaves + 5;
  game_->GameInfo.Levels = MaxLevels + 2;
  settings_.ConvertAllLevels = true;
  ASSERT_EQ(WritePage("", "x", ""), -1);
  EXPECT_EQ(ReadFile("game.html"), std::string(MaxCaves * MaxLevels, 'x'));
}

TEST_F(HtmlPageTest, LineBreakLines) {
  struct Case {
    int32_t title;
    int32_t cave;
    int32_t intermission;
    const char* page;
  } cases[] = {
      {0, 0, 0, "HCIT"},
      {1, 2, 3, "H<br>\nC<br>\n<br>\nI<br>\n<br>\n<br>\nT"},
      {-1, -1, -5, "HCIT"},
      {2, -2147483647, 1, "H<br>\n<br>\nCI<br>\nT"},
  };
  for (const Case& c : cases) {
    game_->GameInfo.Caves = 2;
    game_->CaveTable[0].CaveName = "C";
    game_->CaveTable[1].CaveName = "I";
    game_->CaveTable[1].Intermission = true;
    settings_.EmptyLinesAfterTitle = c.title;
    settings_.EmptyLinesAfterCave = c.cave;
    settings_.EmptyLinesAfterIntermission = c.intermission;
    ASSERT_EQ(WritePage("H", "[CaveName]", "T"), -1);
    EXPECT_EQ(ReadFile("game.html"), c.page) << c.title << " " << c.cave << " " << c.intermission;
  }
}

TEST_F(HtmlPageTest, EmptyCavePartLeavesOnlyTheLineBreaks) {
  game_->GameInfo.Caves = 2;
  settings_.EmptyLinesAfterCave = 1;
  ASSERT_EQ(WritePage("H", "", "T"), -1);
  EXPECT_EQ(ReadFile("game.html"), "H<br>\n<br>\nT");
}

TEST_F(HtmlPageTest, OldPageIsReplaced) {
  WriteFile("game.html", std::string(5000, 'o'));
  ASSERT_EQ(WritePage("new", "", ""), -1);
  EXPECT_EQ(ReadFile("game.html"), "new");
}

TEST_F(HtmlPageTest, PageIsNamedAfterTheBaseNameFolderIncluded) {
  std::filesystem::create_directory("sub");
  input_file_ = "sub/my.bd";
  ASSERT_EQ(WritePage("x", "", ""), -1);
  EXPECT_EQ(ReadFile("sub/my.html"), "x");
}

TEST_F(HtmlPageTest, TemplateFaultComesBeforeAnything) {
  EXPECT_EQ(RunPageStage(), 23);
  EXPECT_EQ(ConsoleText(), "Error: HTML structure file not found!\nPress ENTER to exit.\n");
  EXPECT_FALSE(std::filesystem::exists("game.html"));
}

TEST_F(HtmlPageTest, PageThatCannotBeCreated) {
  struct Case {
    const char* base_name;
    const char* folder;
  } cases[] = {
      {"game", "game.html"},      // a folder of the page's name
      {"missing/game", nullptr},  // a folder that is not there
  };
  for (const Case& c : cases) {
    StartCase();
    if (c.folder != nullptr) std::filesystem::create_directory(c.folder);
    input_file_ = std::string(c.base_name) + ".bd";
    OpenTestLog();
    EXPECT_EQ(WritePage("[Name]", "", ""), 24) << c.base_name;
    EXPECT_EQ(ConsoleText(), std::string("Writing HTML file... ") + kError24) << c.base_name;
    EXPECT_EQ(LogText(), "Error: Creation of HTML file failed!\n") << c.base_name;
  }
}

TEST_F(HtmlPageTest, PageNeverOverwritesAnInputFile) {
  struct Case {
    const char* input_file;     // the cave file's name
    const char* graphics_file;  // the settings' GraphicsFile
    const char* link_to;        // game.html made a link to this file, or a file of its own
  } cases[] = {
      {"game.html", "graphics_original.txt", nullptr},  // the cave file itself
      {"game.bd", "graphics_original.txt", "game.bd"},
      {"game.bd", "graphics_original.txt", "preferences.txt"},
      {"game.bd", "graphics_original.txt", "html_structure.txt"},
      {"game.bd", "mine.txt", "mine.txt"},
  };
  for (const Case& c : cases) {
    StartCase();
    input_file_ = c.input_file;
    settings_.GraphicsFile = c.graphics_file;
    // The template too, written over by WritePage, so that a hard link has a file to name.
    for (const char* name : {"game.bd", "preferences.txt", "mine.txt", "graphics_original.txt",
                             "html_structure.txt"}) {
      WriteFile(name, std::string("input ") + name);
    }
    if (c.link_to == nullptr) {
      WriteFile("game.html", "the cave file");
    } else {
      ASSERT_TRUE(kPosixSystem ? MakeSymlink(c.link_to, "game.html")
                               : MakeHardLink(c.link_to, "game.html"));
    }
    EXPECT_EQ(WritePage("head", "", ""), 24) << c.input_file << " " << c.link_to;
    EXPECT_EQ(ConsoleText(), std::string("Writing HTML file... ") + kError24);
    if (c.link_to == nullptr) {
      EXPECT_EQ(ReadFile("game.html"), "the cave file");
    } else if (std::string(c.link_to) != "html_structure.txt") {
      EXPECT_EQ(ReadFile(c.link_to), std::string("input ") + c.link_to);
    } else {
      EXPECT_NE(ReadFile("html_structure.txt").find("#HTML-begin#head"), std::string::npos);
    }
  }
}

TEST_F(HtmlPageTest, FailingWriteIsError24) {
  SKIP_WITHOUT_POSIX();
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A short page fails only when it is closed; a long one already at its write.
  for (size_t size : {size_t{10}, size_t{1} << 20}) {
    StartCase();
    ASSERT_TRUE(MakeSymlink("/dev/full", "game.html"));
    OpenTestLog();
    EXPECT_EQ(WritePage(std::string(size, 'h'), "", ""), 24) << size;
    EXPECT_EQ(ConsoleText(), std::string("Writing HTML file... ") + kError24) << size;
    EXPECT_EQ(LogText(), "Error: Creation of HTML file failed!\n") << size;
  }
}

}  // namespace
}  // namespace cavalith
