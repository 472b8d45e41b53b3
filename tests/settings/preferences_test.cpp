// Preferences: keys in both spellings, defaults, checks and the settings block of the log.
#include "settings/preferences.h"

#include <filesystem>

#include "base/text_files.h"
#include "test_support.h"

namespace cavalith {
namespace {

// Checks how the text of a preferences file becomes settings, an error code, console messages and
// the settings block of the log. Most tests hand a text to Read, which writes the file and goes on
// to ReadTheFile; a test that needs no file, or a folder in its place, calls ReadTheFile itself.
// Each such read starts with a clear console, a new log and default settings, so a test can run
// through many texts and look at the results of the latest alone. The last two tests go round this
// path, one with text already open, the other with the look-ahead for MessageDetails.
class PreferencesTest : public CavalithTest {
 protected:
  // Reads text as "preferences.txt"; returns the error code, or -1 after a complete read.
  int Read(const std::string& text) {
    WriteFile(kPreferencesFileName, text);
    return ReadTheFile();
  }
  // Reads "preferences.txt" into settings_ with a new log and a clear console, the error
  // reported as the run reports it; returns its code, or -1 after a complete read.
  int ReadTheFile() {
    console_.Text.clear();
    OpenTestLog();
    // When ReadPreferences throws, the assignment below does not happen; without this reset
    // settings_ would still hold the values of the read before.
    settings_ = SettingsRecord();
    try {
      settings_ = ReadPreferences(resources_, report_);
    } catch (const Fault& fault) {
      report_.ReportError(fault);
      return Number(fault.Code);
    }
    return -1;
  }

  SettingsRecord settings_;
};

// Labels are padded to the width of the longest one, so the heading ends in blanks too, and the
// colour list keeps a blank after its last name. PictureFormat and MessageDetails have no line
// here, as they show only when they differ from their defaults. The last "\n" is the empty line
// that closes the block; tests of those two keys cut it off, add their lines and put it back.
const char kDefaultBlock[] =
    "Preferences:                 \n"
    "GraphicsFile:                graphics_original.txt\n"
    "BorderWidth:                 4\n"
    "AlwaysUseDefaultColors:      off\n"
    "DefaultColorSet:             Black Black Brown LightRed White \n"
    "ColorModificationMode:       1\n"
    "ConvertAllLevels:            off\n"
    "MakeHTML:                    on\n"
    "LevelMode:                   1\n"
    "FormatPicsInHTML:            bmp\n"
    "EmptyLinesAfterCave:         2\n"
    "EmptyLinesAfterIntermission: 2\n"
    "EmptyLinesAfterTitle:        4\n"
    "\n";

TEST_F(PreferencesTest, EmptyFileKeepsDefaults) {
  ASSERT_EQ(Read(""), -1);
  EXPECT_EQ(LogText(), kDefaultBlock);
  // The default border of 4 is added on both sides: 640 + 2 * 4 = 648 and 352 + 2 * 4 = 360.
  EXPECT_EQ(settings_.PictureWidth, 648);
  EXPECT_EQ(settings_.PictureHeight, 360);
  EXPECT_EQ(ConsoleText(), "");  // the block goes to the log alone
}

// The log holds the error line alone: a failed read leaves no settings block there, and the ENTER
// prompt goes only to the console.
TEST_F(PreferencesTest, MissingFileIsError37) {
  EXPECT_EQ(ReadTheFile(), 37);
  EXPECT_EQ(ConsoleText(), "Error: Preferences file not found!\nPress ENTER to exit.\n");
  EXPECT_EQ(LogText(), "Error: Preferences file not found!\n");
}

// A folder of the right name counts as a missing file, so finding the name is not enough.
TEST_F(PreferencesTest, FolderNamedLikeTheFileIsError37) {
  std::filesystem::create_directory(kPreferencesFileName);
  EXPECT_EQ(ReadTheFile(), 37);
}

TEST_F(PreferencesTest, EveryKeyInBothSpellings) {
  for (bool lower : {false, true}) {
    std::string text =
        "GraphicsFile=mine.txt \n"
        "FormatPicsInHTML=png\n"
        "AlwaysUseDefaultColors=on\n"
        "ConvertAllLevels=on\n"
        "MakeHTML=off\n"
        "BorderWidth=-2\n"
        "EmptyLinesAfterCave=-1\n"
        "EmptyLinesAfterIntermission=7\n"
        "EmptyLinesAfterTitle=0\n"
        "ColorModificationMode=5\n"
        "LevelMode=2\n"
        "DefaultColorSet=Blue Blue Yellow Gray2 White \n";
    if (lower) {
      // lower-case every key, leaving the values as they are
      size_t start = 0;
      // The key runs from start to the "=", and the next line begins after the "\n" that follows
      // it. Each line of the text therefore needs both: without the closing "\n", find gives npos,
      // npos + 1 wraps to 0, and the loop would begin again without end.
      while (start < text.size()) {
        size_t eq = text.find('=', start);
        for (size_t i = start; i < eq; ++i) text[i] = static_cast<char>(std::tolower(text[i]));
        start = text.find('\n', eq) + 1;
      }
    }
    ASSERT_EQ(Read(text), -1) << text;
    const SettingsRecord& s = settings_;
    EXPECT_EQ(s.GraphicsFile, "mine.txt ");  // the closing blank belongs to the name
    EXPECT_EQ(s.FormatPicsInHTML, "png");
    EXPECT_TRUE(s.AlwaysUseDefaultColors);
    EXPECT_TRUE(s.ConvertAllLevels);
    EXPECT_FALSE(s.MakeHTML);
    EXPECT_EQ(s.BorderWidth, -2);
    // A negative border makes the picture smaller: 640 - 2 * 2 = 636 and 352 - 2 * 2 = 348.
    EXPECT_EQ(s.PictureWidth, 636);
    EXPECT_EQ(s.PictureHeight, 348);
    // A negative count is kept as given, not raised to 0.
    EXPECT_EQ(s.EmptyLinesAfterCave, -1);
    EXPECT_EQ(s.EmptyLinesAfterIntermission, 7);
    EXPECT_EQ(s.EmptyLinesAfterTitle, 0);
    EXPECT_EQ(s.ColorModificationMode, 5);
    EXPECT_EQ(s.LevelMode, 2);
    const std::string colors[] = {"Blue", "Blue", "Yellow", "Gray2", "White"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.DefaultColorSet[i], colors[i]);
  }
  // This is the log of the second round, with the keys in lower case. The block still shows them
  // in mixed case, and in its own order rather than the file's.
  EXPECT_EQ(LogText(),
            "Preferences:                 \n"
            "GraphicsFile:                mine.txt \n"
            "BorderWidth:                 -2\n"
            "AlwaysUseDefaultColors:      on\n"
            "DefaultColorSet:             Blue Blue Yellow Gray2 White \n"
            "ColorModificationMode:       5\n"
            "ConvertAllLevels:            on\n"
            "MakeHTML:                    off\n"
            "LevelMode:                   2\n"
            "FormatPicsInHTML:            png\n"
            "EmptyLinesAfterCave:         -1\n"
            "EmptyLinesAfterIntermission: 7\n"
            "EmptyLinesAfterTitle:        0\n"
            "\n");
}

TEST_F(PreferencesTest, IgnoredLines) {
  // A key counts only at the very start of the line, directly before the "=", and in one of its
  // two spellings. Upper case, "MakeHtml", a blank on either side of the key or a missing "="
  // makes the line one to pass over, not an error.
  ASSERT_EQ(Read("MAKEHTML=off\nMakeHtml=off\nMakeHTML =off\n MakeHTML=off\n; comment\n"
                 "# heading\nFoo=1\n\nBorderWidth\n"),
            -1);
  EXPECT_EQ(LogText(), kDefaultBlock);
}

TEST_F(PreferencesTest, NumberValues) {
  // A blank inside a number is skipped, so "1 2" gives 12, while a letter takes a digit's place as
  // 0, so "4a2" gives 402. A value without digits is 0. Values too large stop at 2147483647 on
  // either side of zero, so the lower end is -2147483647, one above the lowest int32_t.
  const struct {
    std::string value;
    int32_t border;
  } cases[] = {
      {"1 2", 12},
      {"-2", -2},
      {"0", 0},
      {"", 0},
      {"   ", 0},
      {"--5", -5},
      {"4a2", 402},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read("BorderWidth=" + c.value), -1) << c.value;
    EXPECT_EQ(settings_.BorderWidth, c.border) << c.value;
    // The border is widened before it is doubled: for 2147483647 the width is 4294967934, which an
    // int32_t cannot hold.
    EXPECT_EQ(settings_.PictureWidth, 640 + 2 * static_cast<int64_t>(c.border)) << c.value;
    EXPECT_EQ(settings_.PictureHeight, 352 + 2 * static_cast<int64_t>(c.border)) << c.value;
  }
}

TEST_F(PreferencesTest, LastOccurrenceWinsAndLastLineWithoutLineEnd) {
  // Both spellings set the same value, so the lower-case line replaces the one above it: 640 + 2 *
  // 5 = 650.
  ASSERT_EQ(Read("BorderWidth=1\nborderwidth=5\nLevelMode=2"), -1);
  EXPECT_EQ(settings_.BorderWidth, 5);
  EXPECT_EQ(settings_.PictureWidth, 650);
  EXPECT_EQ(settings_.LevelMode, 2);
}

TEST_F(PreferencesTest, CrLfLinesAndLoneCr) {
  // The stray CR can be seen because FormatPicsInHTML takes words other than "bmp" and "png"; in
  // MakeHTML the same CR ends the read with error 32.
  ASSERT_EQ(Read("MakeHTML=off\r\nFormatPicsInHTML=gif\r\r\n"), -1);
  EXPECT_FALSE(settings_.MakeHTML);
  EXPECT_EQ(settings_.FormatPicsInHTML, "gif\r");  // only the CR right before the LF is dropped
  EXPECT_EQ(Read("MakeHTML=off\r"), 32);           // a last CR without LF is part of the value
}

TEST_F(PreferencesTest, BadValues) {
  // Words are compared exactly, so a capital letter, an added blank or an empty value fails. An
  // empty ColorModificationMode reads as 0 and so falls below its range of 1 to 5. Four colour
  // names are one too few.
  const struct {
    std::string line;
    int code;
  } cases[] = {
      {"AlwaysUseDefaultColors=On", 30},
      {"alwaysusedefaultcolors=", 30},
      {"ConvertAllLevels=yes", 31},
      {"MakeHTML=On", 32},
      {"MakeHTML=yes", 32},
      {"MakeHTML=on ", 32},
      {"makehtml= off", 32},
      {"ColorModificationMode=0", 34},
      {"ColorModificationMode=6", 34},
      {"ColorModificationMode=", 34},
      {"LevelMode=3", 35},
      {"LevelMode=0", 35},
      {"DefaultColorSet=Black Black Brown LightRed", 36},
      {"DefaultColorSet=", 36},
      {"MessageDetails=On", 41},
      {"messagedetails=yes", 41},
      {"MessageDetails=", 41},
      {"PictureFormat=PNG", 39},
      {"PictureFormat=png ", 39},
      {"pictureformat=gif", 39},
      {"PictureFormat=", 39},
      {"PictureFormat=.png", 39},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.line + "\n"), c.code) << c.line;
    // The expected text comes from ErrorText itself, so this checks that the right message is
    // shown, not its wording.
    EXPECT_EQ(ConsoleText().substr(ConsoleText().rfind("Error: ")),
              "Error: " + std::string(ErrorText(static_cast<ErrorCode>(c.code))) +
                  "\nPress ENTER to exit.\n")
        << c.line;
  }
}

TEST_F(PreferencesTest, MessageDetailsIsOffByDefaultAndShownInTheBlockOnlyWhenOn) {
  const struct {
    std::string text;
    bool details;
  } cases[] = {
      {"", false},
      {"MessageDetails=off\n", false},
      {"MessageDetails=on\n", true},
      {"messagedetails=on\n", true},
      {"MessageDetails=on\nMessageDetails=off\n", false},  // the last one counts
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.text), -1) << c.text;
    EXPECT_EQ(settings_.MessageDetails, c.details) << c.text;
    // The closing empty line is taken off, and the second "\n" after "on" puts it back below the
    // added line.
    const std::string block(kDefaultBlock);
    EXPECT_EQ(LogText(),
              c.details ? block.substr(0, block.size() - 1) + "MessageDetails:              on\n\n"
                        : block)
        << c.text;
  }
}

// A fault before the MessageDetails line still gets its detail line, placed at the fault.
TEST_F(PreferencesTest, AFaultGetsTheDetailsThatTheWholeFileAsksFor) {
  const struct {
    std::string text;
    std::string detail;  // empty: none
  } cases[] = {
      {"LevelMode=9\nMessageDetails=on\n", "preferences.txt:1: \"9\" reads as 9, outside 1 to 2"},
      {"MessageDetails=on\n\nLevelMode=9\nMessageDetails=off\n", ""},
      {"MessageDetails=on\nLevelMode=9\nMessageDetails=maybe\n",
       "preferences.txt:2: \"9\" reads as 9, outside 1 to 2"},  // a bad value changes nothing
      {"MakeHTML=no\nmessagedetails=on", "preferences.txt:1: \"no\" is neither \"off\" nor \"on\""},
  };
  for (const auto& c : cases) {
    Read(c.text);
    const std::string console = ConsoleText();
    const std::string error_line = console.substr(0, console.find('\n') + 1);
    // The error line is copied from the console, so what is tested is the rest: the detail line,
    // if one is due, and then the prompt.
    EXPECT_EQ(console,
              error_line + (c.detail.empty() ? "" : c.detail + "\n") + "Press ENTER to exit.\n")
        << c.text;
  }
}

TEST_F(PreferencesTest, PictureFormatInBothSpellingsAndItsLineOfTheBlock) {
  const struct {
    std::string text;
    std::string format;
    std::string block_end;  // what follows "EmptyLinesAfterTitle:" in the block
  } cases[] = {
      {"PictureFormat=png\n", "png", "PictureFormat:               png\n\n"},
      {"pictureformat=png", "png", "PictureFormat:               png\n\n"},
      {"PictureFormat=bmp\n", "bmp", "\n"},  // the default shows no line
      {"PictureFormat=png\nPictureFormat=bmp\n", "bmp", "\n"},
      {"PICTUREFORMAT=png\nPictureFormat =png\n", "bmp", "\n"},  // ignored lines
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.text), -1) << c.text;
    EXPECT_EQ(PictureFormatWord(settings_.PictureFormat), c.format) << c.text;
    const std::string block = LogText();
    const std::string title = "EmptyLinesAfterTitle:        4\n";
    // With the title line missing, npos + title.size() would wrap to a small index, and the
    // comparisons below would look at the wrong part of the block.
    ASSERT_NE(block.find(title), std::string::npos) << c.text;
    EXPECT_EQ(block.substr(block.find(title) + title.size()), c.block_end) << c.text;
    EXPECT_EQ(block.substr(0, block.find(title)),
              std::string(kDefaultBlock).substr(0, block.find(title)))
        << c.text;
  }
  EXPECT_EQ(ErrorText(ErrorCode::kPictureFormatValue),
            "Preferences: PictureFormat must be \"bmp\" or \"png\"!");
  // With both keys, the PictureFormat line comes first.
  ASSERT_EQ(Read("MessageDetails=on\nPictureFormat=png\n"), -1);
  const std::string block(kDefaultBlock);
  // The file gives MessageDetails first, so the order of these two lines is the block's own.
  EXPECT_EQ(LogText(), block.substr(0, block.size() - 1) +
                           "PictureFormat:               png\n"
                           "MessageDetails:              on\n\n");
}

TEST_F(PreferencesTest, FirstFaultyLineIsReported) {
  // In both texts the upper line has the higher code, so a reader that picked the lowest code
  // instead of the first fault would not pass.
  EXPECT_EQ(Read("LevelMode=9\nMakeHTML=maybe\n"), 35);
  EXPECT_EQ(Read("PictureFormat=jpg\nLevelMode=9\n"), 39);
}

TEST_F(PreferencesTest, ColorSetNames) {
  // Each single blank ends a name, and the read does not check the names against known colours. In
  // " A B C D E" the empty name takes the first place, which pushes "E" to the sixth, where it is
  // dropped.
  const struct {
    std::string value;
    std::vector<std::string> names;
  } cases[] = {
      {"Blue Blue Yellow Gray2 White ", {"Blue", "Blue", "Yellow", "Gray2", "White"}},
      {"A B C D E F G", {"A", "B", "C", "D", "E"}},  // past five: the first five count
      {" A B C D E", {"", "A", "B", "C", "D"}},      // a leading blank gives an empty name
      {"A  B C D", {"A", "", "B", "C", "D"}},        // two blanks give an empty name
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read("DefaultColorSet=" + c.value), -1) << c.value;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(settings_.DefaultColorSet[i], c.names[i]) << c.value;
  }
}

// Text already open is named in the messages by its own name, or as the preferences when it has
// none.
TEST_F(PreferencesTest, TextAlreadyOpenIsNamedInTheDetailLine) {
  for (const std::string name : {"", "my preferences.txt"}) {
    LineReader file;
    file.OpenText("BorderWidth=2\nLevelMode=9\n", name);
    // The fault is taken as thrown, not from the console, so its place and its words can be put
    // together by DetailLine here.
    const Fault fault = FaultOf([&] { ReadPreferencesFrom(file, report_); });
    EXPECT_EQ(fault.Code, ErrorCode::kLevelModeValue);
    EXPECT_EQ(DetailLine(fault.Place, fault.What),
              (name.empty() ? "preferences.txt" : name) + ":2: \"9\" reads as 9, outside 1 to 2");
  }
  LineReader file;
  // Opened without a name, which a read without faults does not need; the width is 640 + 2 * 2 =
  // 644.
  file.OpenText("BorderWidth=2\n");
  EXPECT_EQ(ReadPreferencesFrom(file, report_).PictureWidth, 644);
}

// The setting read ahead, for an error met before the preferences are read: the last valid
// MessageDetails line, whatever else is wrong in the file; off when there is no file.
TEST_F(PreferencesTest, MessageDetailsReadAhead) {
  const struct {
    const char* text;  // null: no file
    bool details;
  } cases[] = {
      {nullptr, false},
      {"", false},
      {"MessageDetails=on\n", true},
      {"messagedetails=on", true},
      {"MessageDetails=on\nMessageDetails=maybe\n", true},
      {"LevelMode=9\nMessageDetails=on\n", true},
      {"MessageDetails=on\nMessageDetails=off\n", false},
      {"MessageDetails=on\r\n", true},
  };
  for (const auto& c : cases) {
    // Each round starts without the file, so the null text finds none wherever it stands in the
    // table.
    std::filesystem::remove(kPreferencesFileName);
    if (c.text != nullptr) WriteFile(kPreferencesFileName, c.text);
    EXPECT_EQ(ReadMessageDetailsAhead(resources_), c.details) << (c.text ? c.text : "no file");
  }
  // Nothing in the loop clears the console, so this covers all the rounds: reading ahead stays
  // silent about a missing file, a bad MessageDetails value and faults in other lines.
  EXPECT_EQ(ConsoleText(), "");
}

}  // namespace
}  // namespace cavalith
