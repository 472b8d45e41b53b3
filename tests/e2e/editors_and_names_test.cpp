// Whole runs on files as other programs leave them and on names as users give them: byte-order
// marks and UTF-16 in the four input files, names typed with blanks and quotes, names that begin
// with dots, and cave files whose texts and names would break the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// A key on the first line of the preferences, which a mark read as text would hide.
const std::string kPreferences = "BorderWidth=6\nMessageDetails=on\n";

// A map cave with an unknown map character on line 12: its detail line names the line.
const std::string kGame =
    "[BDCFF]\n"
    "[game]\n"
    "Name=Test\n"
    "Levels=1\n"
    "Caves=1\n"
    "\n"
    "[cave]\n"
    "Name=Only\n"
    "Colors=Black Black Brown LightRed White\n"
    "[map]\n"
    "WWW\n"
    "WZW\n"  // 12
    "WWW\n"
    "[/map]\n"
    "[/cave]\n"
    "[/game]\n"
    "[/BDCFF]\n";

// A template with an unknown keyword on its line 3.
const std::string kTemplate =
    "# # # # # # # # #HTML-begin#<h1>[GameName]</h1>\n"
    "#Caves-begin#<p>[Screen] [Filename]</p>\n"
    "<p>[Foo]</p>\n"
    "#Caves-end#<p>end</p>\n"
    "#HTML-end#\n";

std::string Crlf(const std::string& text) {
  std::string crlf;
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  return crlf;
}

// A text of 8-bit characters as UTF-16 (each byte one unit), with its byte-order mark.
std::string Utf16(const std::string& text, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char ch : text) {
    if (little_endian) {
      out += ch;
      out += '\0';
    } else {
      out += '\0';
      out += ch;
    }
  }
  return out;
}

// The four input files of a run, by name; the item graphics file the shipped one from its first
// section on, so that its first line is the header that a mark read as text would spoil.
std::map<std::string, std::string> Inputs(const WorkDir& dir) {
  std::string graphics = dir.Read("graphics_original.txt");
  graphics = graphics.substr(graphics.find("\n[") + 1);
  return {{"preferences.txt", kPreferences + "GraphicsFile=items.txt\n"},
          {"items.txt", graphics},
          {"game.bd", kGame},
          {"html_structure.txt", kTemplate}};
}

struct Outcome {
  RunResult run;
  std::map<std::string, std::string> files;  // every file in the folder after the run
};

Outcome RunWith(const std::map<std::string, std::string>& inputs) {
  WorkDir dir;
  for (const auto& [name, bytes] : inputs) dir.Write(name, bytes);
  Outcome outcome{dir.Run({"game.bd"}), {}};
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    outcome.files[name] = dir.Read(name);
  }
  return outcome;
}

TEST(EditorsTest, AUtf8MarkAtTheStartOfEachInputFileChangesNothing) {
  WorkDir resources;
  resources.CopyShippedResources();
  const std::map<std::string, std::string> plain = Inputs(resources);
  for (const bool crlf : {false, true}) {
    std::map<std::string, std::string> base = plain;
    if (crlf) {
      for (auto& [name, bytes] : base) bytes = Crlf(bytes);
    }
    const Outcome expected = RunWith(base);
    ASSERT_EQ(expected.run.status, 0) << expected.run.console;
    // The run meets the faults whose detail lines count lines, and takes the first key.
    ASSERT_NE(expected.run.console.find("game.bd:12: cave 1: \"Z\" in column 2 is no map "
                                        "character\n"),
              std::string::npos)
        << expected.run.console;
    ASSERT_NE(expected.run.console.find("html_structure.txt:3: cave 1: \"[Foo]\" is no keyword\n"),
              std::string::npos)
        << expected.run.console;
    ASSERT_NE(expected.files.at("Cavalith_v1-2.log").find("BorderWidth:                 6\n"),
              std::string::npos);
    for (const auto& [file, bytes] : plain) {
      SCOPED_TRACE(file + (crlf ? " CRLF" : " LF"));
      std::map<std::string, std::string> marked = base;
      marked[file] = kUtf8Mark + marked[file];
      const Outcome got = RunWith(marked);
      EXPECT_EQ(got.run.status, 0);
      EXPECT_EQ(got.run.console, expected.run.console);
      EXPECT_EQ(got.run.errors, "");
      ASSERT_EQ(got.files.size(), expected.files.size());
      for (const auto& [name, content] : expected.files) {
        if (name == file) continue;  // the input itself, mark and all
        EXPECT_TRUE(got.files.count(name) == 1 && got.files.at(name) == content) << name;
      }
    }
  }
}

TEST(EditorsTest, AMarkFurtherOnIsTextOfTheFile) {
  // A second mark right after the first, before the file tag: the tag line is not the tag.
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", kUtf8Mark + kUtf8Mark + kGame);
  const RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            std::string(kShortBanner) + "Error: [BDCFF] tag not found!\nPress ENTER to exit.\n");
}

TEST(EditorsTest, AUtf16InputFileEndsTheRunWithError42WhenItsStageOpensIt) {
  WorkDir resources;
  resources.CopyShippedResources();
  const std::map<std::string, std::string> plain = Inputs(resources);
  const std::string error = "Error: Text file in UTF-16 found, save it as UTF-8!\n";
  struct Case {
    std::string file;
    std::string before;                // what the console shows before the error, after the banner
    std::vector<std::string> outputs;  // the files besides the inputs and the log
  };
  const Case cases[] = {
      // Its own MessageDetails line cannot be read: the detail line is not shown.
      {"preferences.txt", "", {}},
      {"items.txt", "", {}},
      {"game.bd", "", {}},
      {"html_structure.txt",
       "Name of BD game: Test.\nProcessing BDCFF caves Warning: Unknown item in map! Empty "
       "Space inserted.\ngame.bd:12: cave 1: \"Z\" in column 2 is no map character\n 1.\n"
       "Creating pics of caves  1.\n",
       {"game_cave01.bmp"}},
  };
  for (const Case& c : cases) {
    for (const bool little : {true, false}) {
      SCOPED_TRACE(c.file + (little ? " FF FE" : " FE FF"));
      std::map<std::string, std::string> inputs = plain;
      inputs[c.file] = Utf16(inputs[c.file], little);
      const Outcome got = RunWith(inputs);
      EXPECT_EQ(got.run.status, 1);
      const std::string detail = c.file == "preferences.txt"
                                     ? ""
                                     : c.file + ": starts with the UTF-16 byte-order mark " +
                                           (little ? "FF FE" : "FE FF") + "\n";
      EXPECT_EQ(got.run.console,
                kShortBanner + c.before + error + detail + "Press ENTER to exit.\n");
      const std::string log = got.files.at("Cavalith_v1-2.log");
      EXPECT_EQ(log.substr(log.size() - (error + detail).size()), error + detail);
      size_t outputs = 0;
      for (const auto& [name, bytes] : got.files) {
        if (inputs.count(name) == 0 && name != "Cavalith_v1-2.log") ++outputs;
      }
      EXPECT_EQ(outputs, c.outputs.size());
      for (const std::string& name : c.outputs) EXPECT_EQ(got.files.count(name), 1u) << name;
    }
  }
}

// A cave file of one cave, named as given, with its names and texts.
std::string OneCave(const std::string& game_name = "Test", const std::string& cave_name = "Only",
                    const std::string& remark = "") {
  return "[BDCFF]\n[game]\nName=" + game_name + "\nLevels=1\nCaves=1\n\n[cave]\nName=" + cave_name +
         (remark.empty() ? "" : "\nRemark=" + remark) +
         "\nColors=Black Black Brown LightRed White\n[objects]\n[/objects]\n[/cave]\n"
         "[/game]\n[/BDCFF]\n";
}

// Names typed at the question, as a terminal or a file manager hands them over.
TEST(NamesTest, TheTypedNameWithBlanksAndQuotes) {
  struct Case {
    const char* file;   // the cave file in the folder
    const char* typed;  // the line typed
    const char* page;   // the page written
  } cases[] = {
      {"my cave.bd", "\"my cave.bd\"\n\n", "my cave.html"},
      {"my cave.bd", " \t'my cave.bd' \r\n\n", "my cave.html"},
      {"my cave.bd", "my cave.bd \t\n\n", "my cave.html"},
      // A file of the very name typed is that file, quotes and all.
      {"\"q.bd\"", "\"q.bd\"\n\n", "\"q.html"},
      {" lead.bd", " lead.bd\n\n", " lead.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WorkDir dir;
    dir.CopyResources();
    dir.Write(c.file, OneCave());
    if (std::string(c.file) == "\"q.bd\"") dir.Write("q.bd", "not this one");
    const RunResult r = dir.Run({}, c.typed);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(dir.Exists(c.page));
    EXPECT_NE(dir.Read("Cavalith_v1-2.log").find(std::string("BDCFF file ") + c.file + " read."),
              std::string::npos);
  }
  // Mismatched quotes are part of the name.
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", OneCave());
  const RunResult r = dir.Run({}, "\"game.bd'\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(">> Error: Input file not found!\n"), std::string::npos) << r.console;
}

TEST(NamesTest, TheCommandLineArgumentIsTakenAsGiven) {
  WorkDir dir;
  dir.CopyResources();
  dir.Write("game.bd", OneCave());
  for (const char* argument : {"\"game.bd\"", " game.bd", "'game.bd'"}) {
    const RunResult r = dir.Run({argument});
    EXPECT_EQ(r.status, 1) << argument;
    EXPECT_EQ(r.console,
              std::string(kShortBanner) + "Error: Input file not found!\nPress ENTER to exit.\n")
        << argument;
  }
}

TEST(NamesTest, DotsThatBeginTheFileNameBelongToTheBaseName) {
  struct Case {
    const char* name;
    const char* page;
    const char* picture;
    const char* link;  // the page's name for the picture
  } cases[] = {
      {".hidden.bd", ".hidden.html", ".hidden_cave01.bmp", ".hidden_cave01.bmp"},
      {"sub/.cave.v2.bd", "sub/.cave.html", "sub/.cave_cave01.bmp", ".cave_cave01.bmp"},
      {"..bd", "..bd.html", "..bd_cave01.bmp", "..bd_cave01.bmp"},
      {"./..two.bd", "./..two.html", "./..two_cave01.bmp", "..two_cave01.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    dir.CopyResources();
    dir.Write(c.name, OneCave());
    const RunResult r = dir.Run({c.name});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(dir.Exists(c.picture));
    EXPECT_NE(dir.Read(c.page).find(std::string("src=\"") + c.link + "\""), std::string::npos);
  }
}

// The page of a cave file whose texts hold markup and script shows them as text, and one whose
// name holds the characters that mean something in a link names its pictures so that they load.
TEST(PageTest, TextsAndNamesCannotBreakThePage) {
  WorkDir dir;
  dir.CopyResources();
  const std::string name = "Level #2 100% \"q\" & 'a'?.bd";
  dir.Write(name, OneCave("<script>alert(1)</script>", "Tom & Jerry <3",
                          "\"><img src=x onerror=alert(2)>"));
  const RunResult r = dir.Run({name});
  ASSERT_EQ(r.status, 0) << r.console;
  // The console and the log keep the bytes.
  EXPECT_NE(r.console.find("Name of BD game: <script>alert(1)</script>.\n"), std::string::npos);
  const std::string page = dir.Read("Level #2 100% \"q\" & 'a'?.html");
  EXPECT_NE(page.find("<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("<h2><span class=\"name\">Tom &amp; Jerry &lt;3</span>"), std::string::npos);
  EXPECT_NE(page.find("&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  const std::string link = "Level%20%232%20100%25%20%22q%22%20%26%20%27a%27%3F_cave01.bmp";
  EXPECT_NE(page.find("src=\"" + link + "\""), std::string::npos);
  EXPECT_NE(page.find("href=\"" + link + "\""), std::string::npos);
  EXPECT_TRUE(dir.Exists("Level #2 100% \"q\" & 'a'?_cave01.bmp"));
}

}  // namespace
}  // namespace cavalith_e2e
