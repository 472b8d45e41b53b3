// Runs with MessageDetails on: every warning and error is followed by the line that says where
// it was found, on the console and in the log, and without the key nothing changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

// Two caves, the first drawn by objects, the second from a map. Line numbers, which the detail
// lines below name: 7 the first cave's tag, 10 its command, 14 the second cave's colours,
// 15 its map tag, 16 to 18 its rows, 21 the game's end tag.
const std::string kGame =
    "[BDCFF]\n"                                  // 1
    "[game]\n"                                   // 2
    "Name=Test\n"                                // 3
    "Levels=1\n"                                 // 4
    "Caves=2\n"                                  // 5
    "\n"                                         // 6
    "[cave]\n"                                   // 7
    "Colors=Black Black Brown LightRed White\n"  // 8
    "[objects]\n"                                // 9
    "Point=1 1 WALL\n"                           // 10
    "[/objects]\n"                               // 11
    "[/cave]\n"                                  // 12
    "[cave]\n"                                   // 13
    "Colors=Black Black Brown LightRed White\n"  // 14
    "[map]\n"                                    // 15
    "WWW\n"                                      // 16
    "WPW\n"                                      // 17
    "WWW\n"                                      // 18
    "[/map]\n"                                   // 19
    "[/cave]\n"                                  // 20
    "[/game]\n"                                  // 21
    "[/BDCFF]\n";                                // 22

// A page template; its cave part starts on line 3.
const std::string kTemplate =
    "Tiny template # # # # # # # #\n"    // 1
    "#HTML-begin#<h1>[GameName]</h1>\n"  // 2
    "#Caves-begin#<p>[Screen]\n"         // 3
    "[Filename]</p>\n"                   // 4
    "#Caves-end#<p>end</p>\n"            // 5
    "#HTML-end#\n";                      // 6

// The line break at the end lets a case add more preference lines after it. WriteCase looks for
// this exact text when it turns details off, so each case that writes its own preferences.txt has
// to contain it.
const std::string kDetailsOn = "MessageDetails=on\n";

// text with its first `from` replaced by `to`; a fixture that lacks `from` fails the test.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Just the first match counts. Where a text occurs twice, a case adds the neighbouring line to
  // pick the right one: both caves of kGame have the same colour line, so "White\n[map]" is what
  // selects the second.
  const size_t at = text.find(from);
  // An EXPECT is used because gtest's ASSERT macros work only in functions that return void. The
  // failure is recorded and the function carries on with the text unchanged.
  EXPECT_NE(at, std::string::npos) << "fixture lacks " << from;
  // Without this test, replace at npos would throw std::out_of_range and hide the clearer message
  // above.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text up to the end of the line number `lines` (counted from 1).
std::string FirstLines(const std::string& text, int lines) {
  size_t at = 0;
  // Each step lands just behind the next line break, at the start of the following line. The text
  // must hold at least that many line breaks: a failed find gives npos, and npos + 1 wraps to 0,
  // so the count would start over from the top.
  for (int n = 0; n < lines; ++n) at = text.find('\n', at) + 1;
  // The cut keeps the last line's break. FirstLines(kGame, 21) drops only "[/BDCFF]", and
  // FirstLines(kGame, 18) ends with the last map row.
  return text.substr(0, at);
}

// An item graphics file of all sixteen sections, each a header line and 16 rows: the header of
// section i (from 0) is line 1 + 17 * i.
std::string ItemGraphics(int sections = 16, int last_rows = 16) {
  static const char* const kNames[16] = {
      "Rockford",  "Exit",    "Hidden Exit", "Titanium Wall", "Empty Space",  "Dirt",
      "Boulder",   "Diamond", "Wall",        "Magic Wall",    "Growing Wall", "Firefly",
      "Butterfly", "Amoeba",  "Slime",       "Rockford Doll"};
  std::string text;
  for (int i = 0; i < sections; ++i) {
    text.append("[").append(kNames[i]).append("]\n");
    const int rows = i == sections - 1 ? last_rows : 16;
    // Each row is 16 characters long, so a case that wants a bad row has to replace one itself.
    for (int r = 0; r < rows; ++r) text += "0123401234012340\n";
  }
  return text;
}

// The console or log of a details-on run without its detail lines: the line after each line
// that holds a warning or an error, and the settings block's MessageDetails line.
std::string WithoutDetails(const std::string& text) {
  std::istringstream in(text);
  std::string result;
  std::string line;
  // True while the line about to be read is the one that follows a message, which is the detail
  // line.
  bool after_message = false;
  while (std::getline(in, line)) {
    // The words are looked for anywhere in the line, because a message can continue a progress
    // line such as "Processing BDCFF caves  1".
    const bool message =
        line.find("Warning: ") != std::string::npos || line.find("Error: ") != std::string::npos;
    // getline strips the line break, so it is put back both for the comparison and for the result.
    // A text whose last line has no break would come back with one added.
    if (!after_message && line + "\n" != kDetailsSetting) result += line + "\n";
    // A detail line never counts as a message itself, even if it quotes "Error: " from an input.
    // So exactly one line is dropped after each message, and the progress text that goes on behind
    // it is kept.
    after_message = message && !after_message;
  }
  return result;
}

// An aggregate, so a case can leave out its last fields. DetailCase{} has no files and the default
// argument, which gives the plain setup for tests that make their own fault afterwards.
struct DetailCase {
  // Shown by SCOPED_TRACE in a failure. It is null in DetailCase{}, so code that prints it needs a
  // case with a name.
  const char* name;
  // Written over the defaults; a name that ends in "/" is made a folder instead.
  std::vector<std::pair<std::string, std::string>> files;
  // Compared up to the end of its line, as a line break and the detail must follow at once. It has
  // to contain "Error: " or "Warning: ", since the test takes the expected exit status and the
  // start of the log text from that.
  std::string message;  // the message line (it may continue a progress line)
  std::string detail;   // the line that must follow it
  // An empty list runs the program with no argument, so the name is read from the prompt, while
  // {""} passes one empty argument. The two "e5 an empty name" cases differ in just this.
  std::vector<std::string> args = {"game.bd"};
};

// The defaults: the game and template above, the shipped item graphics, details on.
void WriteCase(const WorkDir& dir, const DetailCase& c, bool details) {
  // The order of the steps matters: resources first, then the defaults, then the files of the case
  // on top of them, and the switch to "off" last, so that it works on the preferences the case has
  // really set.
  dir.CopyResources();
  dir.Write("preferences.txt", kDetailsOn);
  dir.Write("game.bd", kGame);
  dir.Write("html_structure.txt", kTemplate);
  for (const auto& [name, bytes] : c.files) {
    if (name.back() != '/') {
      dir.Write(name, bytes);
      continue;
    }
    // The slash is cut off to name a default file that may be in the way, as with
    // "html_structure.txt/"; a folder cannot be made while that file exists. For "folder.bd/"
    // there is nothing to remove, and fs::remove then just returns false.
    fs::remove(dir.path() / name.substr(0, name.size() - 1));
    fs::create_directory(dir.path() / name);
  }
  if (!details) {
    // Only the value changes and no line is added or removed, so both runs of a case see the same
    // faults on the same lines. In "e41" the first MessageDetails line is switched and the faulty
    // second one stays.
    dir.Write("preferences.txt",
              Replaced(dir.Read("preferences.txt"), kDetailsOn, "MessageDetails=off\n"));
  }
}

// These three texts are shared by several cases. They must match the program's output to the last
// character, because the test expects a line break right behind them.
const std::string kWarnColor = "Warning: Unknown color found! Gray2 inserted.";
const std::string kWarnObject = "Warning: Unknown item in objects! Empty Space inserted.";
const std::string kWarnKeyword = "Warning: Unknown command string in HTML structure file!";

std::vector<DetailCase> Cases() {
  const std::string wide(45, 'W');
  std::string tall;
  for (int row = 0; row < 23; ++row) tall += "W\n";
  std::string crlf;
  // The same fault as in "w4", but with CR LF at every line end. The expected detail is the same
  // too: a pair counts as one line, and the CR does not show up in the quoted word.
  for (char ch : Replaced(kGame, "Point=1 1 WALL", "Point=1 1 DIAMONDS")) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  const std::string long_remark = "Remark=" + std::string(300000, 'x') + "\n";
  // In the two "e11 no pixels" cases, 288 x 0 follows from a cave of 40 by 22 items of 16 pixels,
  // 640 x 352, with the border added on both sides: 640 - 2 * 176 = 288 and 352 - 2 * 176 = 0. In
  // "e11 over an input" the graphics file bears the name of the first picture, so writing that
  // picture would destroy an input.
  return {
      // Warnings 0 to 5.
      {"w0 cave colours",
       {{"game.bd", Replaced(kGame, "Brown LightRed White\n[map]", "Brown Grey White\n[map]")}},
       kWarnColor,
       "game.bd:14: cave 2: \"Grey\" is no colour name"},
      {"w0 default colours placed at their line of the preferences",
       {{"preferences.txt", kDetailsOn + "DefaultColorSet=Black Black Brown Grey White\n"}},
       kWarnColor,
       "preferences.txt:2: cave 1: \"Grey\" is no colour name"},
      {"w0 default colours, the last line of them counting",
       {{"preferences.txt",
         "DefaultColorSet=Black Black Brown Grey White\n" + kDetailsOn +
             "\n; colours\nDefaultColorSet=Black Black Brown LightRed Grey3x\n"}},
       kWarnColor,
       "preferences.txt:5: cave 1: \"Grey3x\" is no colour name"},
      {"w1",
       {{"game.bd", Replaced(kGame, "WWW\nWPW", wide + "\nWPW")}},
       "Warning: Max. cave width of 40 exceeded!",
       "game.bd:16: cave 2: row 1 has 45 characters"},
      {"w2",
       {{"game.bd", Replaced(kGame, "WWW\nWPW\nWWW\n", tall)}},
       "Warning: Max. cave height of 22 exceeded!",
       "game.bd:38: cave 2: row 23 is past the 22 rows"},
      {"w3",
       {{"game.bd", Replaced(kGame, "WPW", "WPZ")}},
       "Warning: Unknown item in map! Empty Space inserted.",
       "game.bd:17: cave 2: \"Z\" in column 3 is no map character"},
      {"w4",
       {{"game.bd", Replaced(kGame, "Point=1 1 WALL", "Point=1 1 DIAMONDS")}},
       kWarnObject,
       "game.bd:10: cave 1: \"DIAMONDS\" is no item word"},
      {"w4 word cut",
       {{"game.bd", Replaced(kGame, "Point=1 1 WALL", "Point=1 1 " + std::string(50, 'Q'))}},
       kWarnObject,
       "game.bd:10: cave 1: \"" + std::string(40, 'Q') + "...\" is no item word"},
      {"w4 after CRLF lines",
       {{"game.bd", crlf}},
       kWarnObject,
       "game.bd:10: cave 1: \"DIAMONDS\" is no item word"},
      {"w4 past a very long line",
       {{"game.bd", Replaced(kGame, "[objects]\nPoint=1 1 WALL",
                             long_remark + "[objects]\nPoint=1 1 DIAMONDS")}},
       kWarnObject,
       "game.bd:11: cave 1: \"DIAMONDS\" is no item word"},
      {"w5 cave part",
       {{"html_structure.txt", Replaced(kTemplate, "[Filename]", "[Foo]")}},
       kWarnKeyword,
       "html_structure.txt:4: cave 1: \"[Foo]\" is no keyword"},
      {"w5 unclosed in the head",
       {{"html_structure.txt", Replaced(kTemplate, "[GameName]", "[GameName")}},
       kWarnKeyword,
       "html_structure.txt:2: \"[GameName</h1>...\" has no closing \"]\""},
      // Errors of the preferences; a MessageDetails line after the fault counts too.
      {"e30",
       {{"preferences.txt", kDetailsOn + "AlwaysUseDefaultColors=yes\n"}},
       "Error: Preferences: AlwaysUseDefaultColors must be \"off\" or \"on\"!",
       "preferences.txt:2: \"yes\" is neither \"off\" nor \"on\""},
      {"e31",
       {{"preferences.txt", kDetailsOn + "ConvertAllLevels=On\n"}},
       "Error: Preferences: ConvertAllLevels must be \"off\" or \"on\"!",
       "preferences.txt:2: \"On\" is neither \"off\" nor \"on\""},
      {"e32 before the details line",
       {{"preferences.txt", "MakeHTML=yes\n" + kDetailsOn}},
       "Error: Preferences: MakeHTML must be \"off\" or \"on\"!",
       "preferences.txt:1: \"yes\" is neither \"off\" nor \"on\""},
      {"e34",
       {{"preferences.txt", kDetailsOn + "ColorModificationMode=1 2\n"}},
       "Error: Preferences: ColorModificationMode must be a number in 1,...,5!",
       "preferences.txt:2: \"1 2\" reads as 12, outside 1 to 5"},
      {"e35",
       {{"preferences.txt", kDetailsOn + "levelmode=0\n"}},
       "Error: Preferences: LevelMode must be 1 or 2!",
       "preferences.txt:2: \"0\" reads as 0, outside 1 to 2"},
      {"e36",
       {{"preferences.txt", kDetailsOn + "DefaultColorSet=Black White\n"}},
       "Error: Preferences: DefaultColorSet: too little colors found!",
       "preferences.txt:2: \"Black White\" holds 2 of 5 colour names"},
      {"e39",
       {{"preferences.txt", kDetailsOn + "PictureFormat=PNG\n"}},
       "Error: Preferences: PictureFormat must be \"bmp\" or \"png\"!",
       "preferences.txt:2: \"PNG\" is neither \"bmp\" nor \"png\""},
      {"e41",
       {{"preferences.txt", kDetailsOn + "MessageDetails=yes\n"}},
       "Error: Preferences: MessageDetails must be \"off\" or \"on\"!",
       "preferences.txt:2: \"yes\" is neither \"off\" nor \"on\""},
      // Errors of the item graphics file.
      {"e0 wrong section",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=items.txt\n"},
        {"items.txt", Replaced(ItemGraphics(), "[Hidden Exit]", "[Hiden Exit]")}},
       "Error: Item not found in graphics file!",
       "items.txt:35: \"[Hiden Exit]\" is not section \"[Hidden Exit]\""},
      {"e0 end of file",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=items.txt\n"},
        {"items.txt", ItemGraphics(15)}},
       "Error: Item not found in graphics file!",
       "items.txt:255: end of file before section \"[Rockford Doll]\""},
      {"e1 short row",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=items.txt\n"},
        {"items.txt", Replaced(ItemGraphics(),
                               "[Rockford]\n0123401234012340\n"
                               "0123401234012340\n0123401234012340\n"
                               "0123401234012340\n0123401234012340\n",
                               "[Rockford]\n0123401234012340\n0123401234012340\n"
                               "0123401234012340\n0123401234012340\n012340123401234\n")}},
       "Error: Dimensions of items must be 16x16!",
       "items.txt:6: row 5 of \"[Rockford]\" has 15 characters, not 16"},
      {"e1 end of file",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=items.txt\n"},
        {"items.txt", ItemGraphics(16, 10)}},
       "Error: Dimensions of items must be 16x16!",
       "items.txt:266: end of file before row 11 of \"[Rockford Doll]\""},
      // Looked for in the working directory and then in the installed data folder: both named.
      {"e6",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=missing.txt\n"}},
       "Error: Graphics file not found!",
       "missing.txt: No such file or directory; " + InstalledDataFolder() +
           "missing.txt: No such file or directory"},
      // A name with a folder part is looked for there alone.
      {"e6 in a folder",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=./missing.txt\n"}},
       "Error: Graphics file not found!",
       "./missing.txt: No such file or directory"},
      // No name at all is looked for nowhere else.
      {"e6 no name",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=\n"}},
       "Error: Graphics file not found!",
       "\"\": No such file or directory"},
      // Errors of the cave file.
      {"e2 in a progress line",
       {{"game.bd", Replaced(kGame, "Colors=Black Black Brown LightRed White\n[map]", "[map]")}},
       "Processing BDCFF caves  1Error: Colors not found!",
       "game.bd:14: cave 2: no colour name in a \"Colors=\" line of the cave"},
      {"e3",
       {{"game.bd", Replaced(kGame, "Name=Test\n", "")}},
       "Error: Name of BD game not found!",
       "game.bd:5: no \"Name=\" line in the game block"},
      {"e4",
       {{"game.bd", "[BDCFF]\n[game]\nName=Test\n\n[/game]\n[/BDCFF]\n"}},
       "Error: No caves found!",
       "game.bd:5: \"[/game]\" comes before any cave"},
      {"e5",
       {},
       "Error: Input file not found!",
       "nothere.bd: No such file or directory",
       {"nothere.bd"}},
      {"e5 a folder",
       {{"folder.bd/", ""}},
       "Error: Input file not found!",
       "folder.bd: Is a directory",
       {"folder.bd"}},
      {"e5 an empty name typed",
       {},
       ">> Error: Input file not found!",
       "\"\": No such file or directory",
       {}},
      {"e5 an empty name given",
       {},
       "Error: Input file not found!",
       "\"\": No such file or directory",
       {""}},
      {"e7", {{"game.bd", "hello\n"}}, "Error: [BDCFF] tag not found!", "game.bd:1: end of file"},
      {"e7 empty file",
       {{"game.bd", ""}},
       "Error: [BDCFF] tag not found!",
       "game.bd:1: end of file"},
      {"e8",
       {{"game.bd", FirstLines(kGame, 21)}},
       "Error: [/BDCFF] end-tag not found!",
       "game.bd:21: end of file"},
      {"e9",
       {{"game.bd", "[BDCFF]\nName=Test\n"}},
       "Error: [game] tag not found!",
       "game.bd:2: end of file"},
      {"e10",
       {{"game.bd", FirstLines(kGame, 20)}},
       "Error: [/game] end-tag not found!",
       "game.bd:20: end of file"},
      {"e12",
       {{"game.bd", FirstLines(kGame, 19)}},
       "Error: [/cave] end-tag not found!",
       "game.bd:19: cave 2: end of file"},
      {"e14",
       {{"game.bd", FirstLines(kGame, 18)}},
       "Error: [/map] end-tag not found!",
       "game.bd:18: cave 2: end of file"},
      {"e15 end of file, last line without LF",
       {{"game.bd", "[BDCFF]\n[game]\nName=Test"}},
       "Error: Game properties MUST end with white line!",
       "game.bd:3: end of file"},
      {"e15 cave tag",
       {{"game.bd", Replaced(kGame, "Caves=2\n\n", "Caves=2\n")}},
       "Error: Game properties MUST end with white line!",
       "game.bd:6: \"[cave]\" before an empty line"},
      {"e16",
       {{"game.bd", FirstLines(kGame, 14)}},
       "Error: Unexpected end of file!",
       "game.bd:14: cave 2: end of file"},
      {"e18",
       {{"game.bd", FirstLines(kGame, 10)}},
       "Error: [/objects] end-tag not found!",
       "game.bd:10: cave 1: end of file"},
      {"e19",
       {{"game.bd", Replaced(kGame, "Point=1 1 WALL", "Rectangle=5 5 1 1 WALL")}},
       "Error: Rectangle: must start with upper left corner!",
       "game.bd:10: cave 1: corners (5,5) and (1,1)"},
      {"e20",
       {{"game.bd", Replaced(kGame, "Point=1 1 WALL", "FillRect=5 1 1 5 WALL DIRT")}},
       "Error: FilRect: must start with upper left corner!",
       "game.bd:10: cave 1: corners (5,1) and (1,5)"},
      {"e21",
       {{"game.bd", Replaced(kGame, "Point=1 1 WALL", "Line=1 1 5 3 WALL")}},
       "Error: Line: impossible line definition!",
       "game.bd:10: cave 1: from (1,1) to (5,3) is neither straight nor diagonal"},
      {"e22",
       {{"game.bd", Replaced(kGame, "Point=1 1 WALL", "Point=1 1")}},
       "Error: Unexpected end of line!",
       "game.bd:10: cave 1: \"1 1\" ends too soon"},
      // Errors of the template.
      {"e23",
       {{"html_structure.txt/", ""}},
       "Error: HTML structure file not found!",
       "html_structure.txt: Is a directory"},
      {"e28",
       {{"html_structure.txt", Replaced(kTemplate, "#HTML-begin#", "#HTML-bgin#")}},
       "Error: #HTML-begin# not found in HTML structure file!",
       "html_structure.txt:2: \"#HTML-bgin#\" in place of \"#HTML-begin#\""},
      {"e25",
       {{"html_structure.txt", Replaced(kTemplate, "#Caves-begin#", "#Caves begin#")}},
       "Error: #Caves-begin# not found in HTML structure file!",
       "html_structure.txt:3: \"#Caves begin#\" in place of \"#Caves-begin#\""},
      {"e26",
       {{"html_structure.txt", Replaced(kTemplate, "#Caves-end#", "#Caves-ends#")}},
       "Error: #Caves-end# not found in HTML structure file!",
       "html_structure.txt:5: \"#Caves-ends#\" in place of \"#Caves-end#\""},
      {"e26 end of file",
       {{"html_structure.txt", FirstLines(kTemplate, 4)}},
       "Error: #Caves-end# not found in HTML structure file!",
       "html_structure.txt:4: end of file"},
      {"e29",
       {{"html_structure.txt", Replaced(kTemplate, "#HTML-end#", "#HTML-End#")}},
       "Error: #HTML-end# not found in HTML structure file!",
       "html_structure.txt:6: \"#HTML-End#\" in place of \"#HTML-end#\""},
      // Outputs that cannot be made.
      {"e11 over an input",
       {{"preferences.txt", kDetailsOn + "GraphicsFile=game_cave01.bmp\n"},
        {"game_cave01.bmp", ItemGraphics()}},
       "Creating pics of caves Error: Creation of BMP pic failed!",
       "game_cave01.bmp: is an input file of this run"},
      {"e11 no pixels",
       {{"preferences.txt", kDetailsOn + "BorderWidth=-176\n"}},
       "Creating pics of caves Error: Creation of BMP pic failed!",
       "game_cave01.bmp: a picture of 288 x 0 pixels cannot be written"},
      {"e11 no pixels in a PNG",
       {{"preferences.txt", kDetailsOn + "PictureFormat=png\nBorderWidth=-176\n"}},
       "Creating pics of caves Error: Creation of BMP pic failed!",
       "game_cave01.png: a picture of 288 x 0 pixels cannot be written"},
      {"e24 a folder",
       {{"game.html/", ""}},
       "Error: Creation of HTML file failed!",
       "game.html: Is a directory"},
  };
}

// Runs each case twice, with details on and off. The first run is checked against the expected
// lines, and the second must equal the first once WithoutDetails has taken the detail lines out.
TEST(DetailsTest, EveryMessageOfAFileIsFollowedByItsDetailLine) {
  for (const DetailCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each run gets its own folder, so the log and the outputs of one cannot affect the other.
    WorkDir on;
    WriteCase(on, c, true);
    const RunResult with = on.Run(c.args);
    // An error ends the run with status 1, while after a warning the run goes on and ends with 0.
    const bool error = c.message.find("Error: ") != std::string::npos;
    EXPECT_EQ(with.status, error ? 1 : 0);
    EXPECT_EQ(with.errors, "");
    // Message and detail are searched for as one text, which proves that nothing stands between
    // them.
    const std::string pair = c.message + "\n" + c.detail + "\n";
    // After an error the prompt must follow the detail directly. After a warning the next output
    // depends on the case, so nothing more is asked for.
    EXPECT_NE(with.console.find(pair + (error ? "Press ENTER to exit.\n" : "")), std::string::npos)
        << with.console;
    // The log is searched from the word "Error: " or "Warning: " on, leaving out the progress text
    // or the ">> " prompt that precedes it on the console. For "e2" the searched text starts at
    // "Error: Colors not found!".
    const size_t in_line = c.message.find("Error: ") != std::string::npos
                               ? c.message.find("Error: ")
                               : c.message.find("Warning: ");
    EXPECT_NE(on.Read(kLogName).find(pair.substr(in_line)), std::string::npos) << on.Read(kLogName);
    // The settings block, unless the preferences ended the run before it.
    if (on.Read(kLogName).find("\nPreferences:") != std::string::npos) {
      // With details on, the settings block has to list the key as well. WithoutDetails removes
      // that line again for the comparison below.
      EXPECT_NE(on.Read(kLogName).find(kDetailsSetting), std::string::npos);
    }

    // Off: the same run but for the detail lines, byte for byte.
    WorkDir off;
    WriteCase(off, c, false);
    const RunResult without = off.Run(c.args);
    EXPECT_EQ(without.status, with.status);
    EXPECT_EQ(without.console, WithoutDetails(with.console));
    EXPECT_EQ(off.Read(kLogName), WithoutDetails(on.Read(kLogName)));
    // Checks the detail's absence directly, without relying on WithoutDetails. It needs a detail
    // that is not empty, since an empty text is found in any string.
    EXPECT_EQ(without.console.find(c.detail), std::string::npos);
  }
}

TEST(DetailsTest, AWarningInsideAProgressLineHasItsDetailLineThenTheLineGoesOn) {
  WorkDir dir;
  // Message and detail stay empty because WriteCase reads only the files; the expected text is
  // written out in full below.
  const DetailCase c{"w3", {{"game.bd", Replaced(kGame, "WPW", "WPZ")}}, "", ""};
  WriteCase(dir, c, true);
  const RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 0);
  // The whole console is compared to fix where the lines break. The faulty cave is the second, yet
  // the warning follows "1", since a cave's number appears only once that cave is done. The "2."
  // then starts a new line behind the detail.
  EXPECT_EQ(r.console, std::string(kShortBanner) +
                           "Name of BD game: Test.\n"
                           "Processing BDCFF caves  1Warning: Unknown item in map! Empty Space "
                           "inserted.\n"
                           "game.bd:17: cave 2: \"Z\" in column 3 is no map character\n"
                           " 2.\n"
                           "Creating pics of caves  1 2.\n"
                           "Writing HTML file... Done.\n");
}

TEST(DetailsTest, ThePicturesOnAFullDiskAndTheLogGiveTheirReasons) {
  {
    WorkDir dir;
    WriteCase(dir, DetailCase{}, true);
    // On Linux, /dev/full can be opened but each write to it fails with "No space left on device".
    // The link puts it under the name of the first picture, so the failure comes while writing and
    // not while opening.
    fs::create_symlink("/dev/full", dir.path() / "game_cave01.bmp");
    const RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("Error: Creation of BMP pic failed!\n"
                             "game_cave01.bmp: No space left on device\n"),
              std::string::npos)
        << r.console;
  }
  {
    // The log comes before the preferences; its error still gets the detail they ask for.
    WorkDir dir;
    WriteCase(dir, DetailCase{}, true);
    // A folder under the log's name keeps the log file from being created, whatever rights the
    // user has.
    fs::create_directory(dir.path() / kLogName);
    const RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 1);
    // An exact comparison, since nothing may come before the error: the run ends even before the
    // banner.
    EXPECT_EQ(r.console,
              "Error: Creation of log file failed!\n"
              "Cavalith_v1-2.log: Is a directory\n"
              "Press ENTER to exit.\n");
  }
}

TEST(DetailsTest, AFileThatCannotBeReadIsToldFromAMissingOne) {
  // File modes do not stop root from reading, so the run would succeed there and the test would
  // fail without cause. GTEST_SKIP also leaves the test at once.
  if (geteuid() == 0) GTEST_SKIP() << "runs as root, who may read every file";
  WorkDir dir;
  WriteCase(dir, DetailCase{}, true);
  // The rights are taken away after WriteCase, which still has to write the file. The message is
  // the same as for a missing file, so the detail line alone tells the two apart.
  chmod((dir.path() / "game.bd").c_str(), 0);
  const RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Error: Input file not found!\ngame.bd: Permission denied\n"),
            std::string::npos)
      << r.console;
}

// The example game with the shipped preferences: the settings block shows the details, and
// the game, which has no fault, gets no detail line. A copy with one broken cave shows where.
TEST(DetailsTest, TheExampleGameWithTheShippedPreferences) {
  WorkDir shipped;
  shipped.CopyShippedResources();
  shipped.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
  const RunResult with = shipped.Run({"crystal_depths.bd"});
  WorkDir plain;
  // The second folder differs only in its resources, and its run is the measure for the first:
  // same console, same page, and a log that lacks a single line.
  plain.CopyResources();
  plain.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
  const RunResult without = plain.Run({"crystal_depths.bd"});
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.console, without.console);
  // The last line before the place where the MessageDetails setting is expected. If the plain log
  // does not contain it, Replaced reports a failure.
  const std::string settings_end = "EmptyLinesAfterTitle:        4\n";
  EXPECT_EQ(shipped.Read(kLogName),
            Replaced(plain.Read(kLogName), settings_end, settings_end + kDetailsSetting));
  EXPECT_EQ(shipped.Read("crystal_depths.html"), plain.Read("crystal_depths.html"));

  // The third cave loses its colours.
  std::string game = shipped.Read("crystal_depths.bd");
  size_t cave = 0;
  // The + 1 moves past the "[" just found, so the next search cannot find the same tag again.
  // After three rounds the position lies inside the third cave's tag; "[/cave]" does not match.
  for (int n = 0; n < 3; ++n) cave = game.find("[cave]\n", cave) + 1;
  // Searching with the line break in front makes sure that "Colors=" starts a line; the + 1 then
  // steps over that break.
  const size_t colors = game.find("\nColors=", cave) + 1;
  // The length includes the line's own break, so the whole line goes and no empty line is left
  // behind.
  game.erase(colors, game.find('\n', colors) + 1 - colors);
  // The fault is found at the cave's section tag.
  const size_t tag = std::min(game.find("\n[map]\n", cave), game.find("\n[objects]\n", cave)) + 1;
  const auto line =
      1 + std::count(game.begin(), game.begin() + static_cast<std::ptrdiff_t>(tag), '\n');
  shipped.Write("broken.bd", game);
  const RunResult broken = shipped.Run({"broken.bd"});
  EXPECT_EQ(broken.status, 1);
  // The " 2" in front shows that the first two caves went through before the third one failed.
  EXPECT_NE(broken.console.find(" 2Error: Colors not found!\nbroken.bd:" + std::to_string(line) +
                                ": cave 3: no colour name in a \"Colors=\" line of the cave\n"),
            std::string::npos)
      << broken.console;
}

}  // namespace
}  // namespace cavalith_e2e
