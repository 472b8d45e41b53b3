// The cave file as a whole: tags and structural errors, the cave loop with its progress line
// and log summary, the three ways a cave is built, the amoeba and slime flags, more than 60
// caves.
#include <filesystem>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"
#include "settings/preferences.h"

namespace cavalith {
namespace {

// A cave without a Colors line ends in error 2, so the two cave builders below put this one in;
// its names are known and raise no warning.
const std::string kColors = "Colors=Black Black Brown LightRed White\n";

// A cave whose properties are props (the colours added) and whose content section follows.
std::string ObjectsCave(const std::string& props, const std::string& objects = "") {
  // The colours come after props, so a Colors line in props is read first, with its warnings, and
  // then replaced. Both arguments must end in a line feed, or the next line joins their last one.
  return "[cave]\n" + props + kColors + "[objects]\n" + objects + "[/objects]\n[/cave]\n";
}
std::string MapCave(const std::string& props, const std::string& map) {
  return "[cave]\n" + props + kColors + "[map]\n" + map + "[/map]\n[/cave]\n";
}
// A whole file around the caves, with a game block of the given extra lines.
std::string GameFile(const std::string& caves, const std::string& game = "Levels=1\n") {
  // The empty line after the game lines ends the game block. A file that stops inside that block
  // gives error 15, while one that stops after the empty line gives 10.
  return "[BDCFF]\n[game]\nName=Test\n" + game + "\n" + caves + "[/game]\n[/BDCFF]\n";
}

// Runs the reader over whole files on disk: opening, game block, cave loop, end tags and summary.
// The tests then look at the game record, the built rows, the console and the log.
class CaveFileTest : public CaveReaderTest {
 protected:
  // Writes text as "game.bd" and reads it as the run does, with a new reader; returns the error
  // code, or -1. The game read is then game().
  int ReadFileText(const std::string& text) {
    WriteFile("game.bd", text);
    return ReadFileNamed("game.bd");
  }
  int ReadFileNamed(const std::string& name) {
    NewReader();
    return ErrorOfStep([&] { read_game_ = reader_->ReadCaveFile(name); });
  }
  // The console after the game's name line.
  std::string AfterName() const {
    // Only a name line at the very start is cut; a console without it comes back whole, so a
    // failed comparison shows everything printed. The text adds up over several reads unless the
    // test clears it.
    const std::string name = "Name of BD game: Test.\n";
    const std::string& console = ConsoleText();
    return console.compare(0, name.size(), name) == 0 ? console.substr(name.size()) : console;
  }
};

// The level count in the summary varies with the case: Levels=4 gives 1 with ConvertAllLevels off
// and 4 with it on, a huge number is held to 5, and a missing Levels line gives 0. The caves are
// counted and numbered all the same.
TEST_F(CaveFileTest, ProgressLineAndLogSummary) {
  const struct {
    bool convert_all;
    std::string levels;
    std::string summary;
  } cases[] = {
      {false, "Levels=4\n", "BDCFF file game.bd read. There are 3 caves in 1 levels processed.\n"},
      {true, "Levels=4\n", "BDCFF file game.bd read. There are 3 caves in 4 levels processed.\n"},
      {true, "Levels=999999999999\n",
       "BDCFF file game.bd read. There are 3 caves in 5 levels processed.\n"},
      {true, "", "BDCFF file game.bd read. There are 3 caves in 0 levels processed.\n"},
  };
  for (const auto& c : cases) {
    // Settings, console and log are renewed for each case, since the expected texts are those of
    // one read alone.
    settings_ = SettingsRecord();
    console_.Text.clear();
    OpenTestLog();
    settings_.ConvertAllLevels = c.convert_all;
    const std::string caves = ObjectsCave("") + ObjectsCave("") + ObjectsCave("");
    ASSERT_EQ(ReadFileText(GameFile(caves, c.levels)), -1);
    EXPECT_EQ(ConsoleText(), "Name of BD game: Test.\nProcessing BDCFF caves  1 2 3.\n");
    EXPECT_EQ(LogText(), "Name of BD game: Test.\n" + c.summary);
    EXPECT_EQ(game().CavesRead, 3);
    EXPECT_FALSE(reader_->file().IsOpen());
  }
}

TEST_F(CaveFileTest, WarningsAppearBehindTheProgressNumbers) {
  // A cave's number is printed once the cave is done. The unknown word ROCK is in cave 2, so its
  // warning lands between the 1 and the 2.
  ASSERT_EQ(ReadFileText(GameFile(ObjectsCave("") + ObjectsCave("", "Point=1 1 ROCK\n"))), -1);
  EXPECT_EQ(AfterName(), "Processing BDCFF caves  1" + kWarnObjectWord + " 2.\n");
}

// The code tells what was being looked for when the text ran out: 7 for [BDCFF], 9 for [game], 15
// inside the game block, 10 for [/game], 8 for [/BDCFF], 16 inside the cave properties, 14 in a
// map, 18 in the objects and 12 for [/cave]. The others concern content: 4 for no cave, 3 for no
// game name, 2 for no colours. A tag with a blank beside it is an ordinary line, so it counts as
// absent.
TEST_F(CaveFileTest, StructuralErrors) {
  const std::string cave = ObjectsCave("");
  const struct {
    std::string text;
    int error;
  } cases[] = {
      {"", 7},
      {"[bDCFF]\n[game]\n", 7},
      {"[BDCFF] \n[game]\n", 7},
      {" [BDCFF]\n", 7},
      {"[BDCFF]\n", 9},
      {"[BDCFF]\n[game] \n[GAMES]\n", 9},
      {"[BDCFF]\n[game]\nName=Test\nLevels=1", 15},
      {"[BDCFF]\n[game]\nName=Test\n\n[/game]\n[/BDCFF]\n", 4},
      {"[BDCFF]\n[game]\nName=Test\n\n[CAVE ]\n[cave] \n[/game]\n[/BDCFF]\n", 4},
      {"[BDCFF]\n[game]\nName=Test\n\n", 10},
      {"[BDCFF]\n[game]\nName=Test\n\n" + cave, 10},
      {"[BDCFF]\n[game]\nName=Test\n\n" + cave + "[/game]\n", 8},
      {"[BDCFF]\n[game]\nName=Test\n\n" + cave + "[/game]\n[/bdcff] \n", 8},
      {"[BDCFF]\n[game]\nName=Test\n\n[cave]\n" + kColors, 16},
      {"[BDCFF]\n[game]\nName=Test\n\n[cave]\n" + kColors + "[map]\nWW\n", 14},
      {"[BDCFF]\n[game]\nName=Test\n\n[cave]\n" + kColors + "[objects]\n", 18},
      {"[BDCFF]\n[game]\nName=Test\n\n[cave]\n" + kColors + "[objects]\n[/objects]\n", 12},
      {"[BDCFF]\n[game]\nName=Test\n\n[cave]\n" + kColors +
           "[objects]\n[/objects]\n[/cave] \n"
           "[/game]\n[/BDCFF]\n",
       12},
      {"[BDCFF]\n[game]\nName=Test\n\n[cave]\n[objects]\n[/objects]\n[/cave]\n", 2},
      {"[BDCFF]\n[game]\n\n", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFileText(c.text), c.error) << c.text;
  }
}

TEST_F(CaveFileTest, ErrorTextsOnTheConsole) {
  OpenTestLog();
  ASSERT_EQ(ReadFileText("[BDCFF]\n[game]\nName=Test\n\n" + ObjectsCave("") + "[/game]\n"), 8);
  // The error text follows the progress number with no line break. The log holds the same error
  // line, but neither the progress line nor the ENTER prompt.
  EXPECT_EQ(AfterName(),
            "Processing BDCFF caves  1Error: [/BDCFF] end-tag not found!\nPress ENTER to exit.\n");
  EXPECT_EQ(LogText(), "Name of BD game: Test.\nError: [/BDCFF] end-tag not found!\n");
}

TEST_F(CaveFileTest, FileThatCannotBeOpened) {
  std::filesystem::create_directory("folder.bd");
  // The third name is nine bytes: game.bd, a NUL and an x. Since game.bd itself exists and can be
  // read, error 5 shows that the name is not cut short at the NUL.
  for (const std::string& name : {std::string("missing.bd"), std::string("folder.bd"),
                                  std::string("game.bd\0x", 9), std::string("")}) {
    WriteFile("game.bd", GameFile(ObjectsCave("")));
    EXPECT_EQ(ReadFileNamed(name), 5) << name;
  }
  EXPECT_EQ(ConsoleText(), "Error: Input file not found!\nPress ENTER to exit.\n" +
                               std::string("Error: Input file not found!\nPress ENTER to exit.\n") +
                               "Error: Input file not found!\nPress ENTER to exit.\n" +
                               "Error: Input file not found!\nPress ENTER to exit.\n");
}

TEST_F(CaveFileTest, ErrorsCarryThePlaceTheReaderMetThemAt) {
  // The detail line names the file, the line and the cave, counted in the file, or the file
  // that could not be opened and why.
  SetDetails(true);
  const std::string two_caves = "[BDCFF]\n[game]\nName=Test\nLevels=1\n\n" + ObjectsCave("") +
                                "[cave]\n" + kColors + "[objects]\nLine=0 0 1 2 WALL\n";
  const struct {
    std::string name;
    std::string text;  // written as the file name; none: no file
    int error;
    std::string detail;
  } cases[] = {
      {"missing.bd", "", 5, "missing.bd: No such file or directory"},
      {"utf16.bd", "\xFF\xFEx", 42, "utf16.bd: starts with the UTF-16 byte-order mark FF FE"},
      {"game.bd", "[BDCFF]\n[game]\nName=Test\n\n" + ObjectsCave("") + "[/game]\n", 8,
       "game.bd:10: end of file"},
      {"game.bd", two_caves, 21,
       "game.bd:14: cave 2: from (0,0) to (1,2) is neither straight nor diagonal"},
  };
  for (const auto& c : cases) {
    if (!c.text.empty()) WriteFile(c.name, c.text);
    console_.Text.clear();
    EXPECT_EQ(ReadFileNamed(c.name), c.error) << c.name;
    const std::string shown = ConsoleText();
    const size_t error_line = shown.find("Error: ");
    ASSERT_NE(error_line, std::string::npos) << shown;
    // The detail starts behind the line with the error text. The assertion above has to come
    // first: a search from npos gives npos again, and adding 1 wraps to 0, so the whole console
    // would be compared.
    const size_t detail = shown.find('\n', error_line) + 1;
    EXPECT_EQ(shown.substr(detail), c.detail + "\nPress ENTER to exit.\n") << c.name;
  }
}

TEST_F(CaveFileTest, LinesOutsideTheTagsAreSkipped) {
  // The [cave] tags ahead of [Game] and behind [/Bdcff] start no cave, and the [/cave] before the
  // first cave ends none, so the count is two and not four.
  const std::string text =
      "junk\n[Bdcff]\n[cave]\nName=no\n[Game]\nName=Test\nLevels=1\n\n"
      "[/cave]\nName=Wrong\n[Cave]\nName=First\n" +
      kColors + "[objects]\n[/objects]\nPoint=1 1 WALL\n[/Cave]\nbetween\n" +
      ObjectsCave("Name=Second\n") + "[/Game]\nafter\n[/Bdcff]\n[cave]\n";
  ASSERT_EQ(ReadFileText(text), -1);
  EXPECT_EQ(game().CavesRead, 2);
  EXPECT_EQ(game().CaveTable[0].CaveName, "First");
  EXPECT_EQ(game().CaveTable[1].CaveName, "Second");
  EXPECT_EQ(Row(0, 0, 1).substr(0, 3), "W..");  // the line after the objects is passed over
}

TEST_F(CaveFileTest, LastLineWithoutLineEnd) {
  for (const std::string end : {"[/BDCFF]", "[/BDCFF]\r\n", "[/BDCFF]\n\n"}) {
    const std::string text = GameFile(ObjectsCave(""));
    // The last nine characters are the end tag and its line feed; they are cut off and replaced by
    // each ending in turn.
    EXPECT_EQ(ReadFileText(text.substr(0, text.size() - 9) + end), -1) << end;
  }
}

TEST_F(CaveFileTest, CaveWithoutEndTagSwallowsTheNext) {
  // After the objects the reader passes over lines until it meets an end tag of a cave. The first
  // one belongs to Second, so that cave is lost and Third takes index 1.
  const std::string first = "[cave]\nName=First\n" + kColors + "[objects]\n[/objects]\n";
  ASSERT_EQ(
      ReadFileText(GameFile(first + ObjectsCave("Name=Second\n") + ObjectsCave("Name=Third\n"))),
      -1);
  EXPECT_EQ(game().CavesRead, 2);
  EXPECT_EQ(game().CaveTable[0].CaveName, "First");
  EXPECT_EQ(game().CaveTable[1].CaveName, "Third");
}

TEST_F(CaveFileTest, MapCaveIsTheMapOverSteelWall) {
  // A second section after the map is passed over with the rest of the cave.
  const std::string cave = "[cave]\n" + kColors +
                           "[map]\nW..\n\nrd\n[/map]\n[objects]\n"
                           "Point=0 0 DIAMOND\n[/objects]\n[/cave]\n";
  ASSERT_EQ(ReadFileText(GameFile(cave, "Levels=2\n")), -1);
  for (int32_t level = 0; level < 2; ++level) {
    // Three map characters leave 37 of the 40 cells as steel wall. The empty map line takes no
    // row, so rd lands in row 1, not row 2.
    EXPECT_EQ(Row(0, level, 0), "W.." + std::string(37, 'W'));
    EXPECT_EQ(Row(0, level, 1), "rd" + std::string(38, 'W'));
    for (int32_t row = 2; row < CaveHeight; ++row)
      EXPECT_EQ(Row(0, level, row), std::string(40, 'W'));
  }
  EXPECT_EQ(Row(0, 2, 0), std::string(40, 'P'));  // level 2 is not built
}

TEST_F(CaveFileTest, ObjectsCaveIsAFrameWithTheInitialFill) {
  const struct {
    std::string props;
    // The fill covers rows 1 to last_row and columns 1 to last_column, and all else stays steel
    // wall. For an intermission that makes columns 19 to 39 solid wall.
    int32_t last_row, last_column;
    char fill;
    int warnings;  // warning 4, once per level
  } cases[] = {
      {"", 20, 38, '.', 0},
      {"InitialFill=SPACE\n", 20, 38, ' ', 0},
      {"Intermission=true\nInitialFill=SPACE\n", 10, 18, ' ', 0},
      {"Intermission=True\n", 10, 18, '.', 0},
      {"InitialFill=space \n", 20, 38, ' ', 3},  // unknown with its blank: Space
      {"initialfill=WALL\n", 20, 38, 'w', 0},
  };
  for (const auto& c : cases) {
    console_.Text.clear();
    ASSERT_EQ(ReadFileText(GameFile(ObjectsCave(c.props), "Levels=3\n")), -1) << c.props;
    EXPECT_EQ(CountOf(kWarnObjectWord), c.warnings) << c.props;
    for (int32_t level = 0; level < 3; ++level) {
      for (int32_t row = 0; row < CaveHeight; ++row) {
        std::string expected(40, 'W');
        if (row >= 1 && row <= c.last_row) {
          expected.replace(1, c.last_column, std::string(c.last_column, c.fill));
        }
        EXPECT_EQ(Row(0, level, row), expected) << c.props << " level " << level << " row " << row;
      }
    }
  }
}

TEST_F(CaveFileTest, RandomFillWithObjectsDrawsOverTheSequence) {
  // InitialFill=WALL is there to be ignored: with a random fill, an objects cave shows dirt where
  // no item was drawn, not wall.
  const std::string random = "RandSeed=10\nRandomFill=BOULDER 60 DIAMOND 8\nInitialFill=WALL\n";
  ASSERT_EQ(ReadFileText(GameFile(ObjectsCave(random, "Point=1 1 AMOEBA\n"))), -1);
  EXPECT_EQ(Row(0, 0, 1).substr(0, 12), "Wa.....r..d.");
  EXPECT_TRUE(game().CaveTable[0].HasAmoeba);
  // With a map tag the random fill is not used.
  ASSERT_EQ(ReadFileText(GameFile(MapCave(random, "..\n"))), -1);
  EXPECT_EQ(Row(0, 0, 1), std::string(40, 'W'));
  EXPECT_EQ(Row(0, 0, 0), ".." + std::string(38, 'W'));
}

TEST_F(CaveFileTest, SeedsCarryOverToTheNextCave) {
  const std::string fill = "RandomFill=BOULDER 60 DIAMOND 8\n";
  // The second cave has no RandSeed line and must equal the first, because setting up a cave does
  // not reset the seeds. The third must differ, which shows that the seed matters at all.
  ASSERT_EQ(ReadFileText(GameFile(ObjectsCave("RandSeed=10\n" + fill) + ObjectsCave(fill) +
                                  ObjectsCave("RandSeed=11\n" + fill))),
            -1);
  EXPECT_EQ(Rows(1, 0), Rows(0, 0));
  EXPECT_NE(Rows(2, 0), Rows(0, 0));
}

TEST_F(CaveFileTest, AmoebaAndSlimeFlagsComeFromLevelZero) {
  // The two corner points show that the frame is searched as well as the inside. Seeds are listed
  // per level, so RandSeed=3 0 puts the amoeba only in level 1, where it does not set the flag,
  // and RandSeed=0 3 puts it in level 0.
  const struct {
    std::string cave;
    std::string levels;
    bool amoeba, slime;
  } cases[] = {
      {MapCave("", "...\n"), "Levels=1\n", false, false},
      {MapCave("", "..a\n"), "Levels=1\n", true, false},
      {MapCave("", std::string(21, '\n') + "s\n"), "Levels=1\n", false, true},
      {ObjectsCave("", "Point=39 21 SLIME\nPoint=0 0 AMOEBA\n"), "Levels=1\n", true, true},
      // Seed 3 draws no value 0 inside the cave, seed 0 does: amoeba only in level 1.
      {ObjectsCave("RandSeed=3 0\nRandomFill=AMOEBA 1\n"), "Levels=2\n", false, false},
      {ObjectsCave("RandSeed=0 3\nRandomFill=AMOEBA 1\n"), "Levels=2\n", true, false},
      {MapCave("", "as\n"), "", false, false},  // no level is built at all
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ReadFileText(GameFile(c.cave, c.levels)), -1) << c.cave;
    EXPECT_EQ(game().CaveTable[0].HasAmoeba, c.amoeba) << c.cave;
    EXPECT_EQ(game().CaveTable[0].HasSlime, c.slime) << c.cave;
  }
  // The amoeba of level 1 is there.
  bool found = false;
  // The last case of the loop built no level, so this file is read again before its rows are
  // searched.
  ASSERT_EQ(
      ReadFileText(GameFile(ObjectsCave("RandSeed=3 0\nRandomFill=AMOEBA 1\n"), "Levels=2\n")), -1);
  for (const std::string& row : Rows(0, 1)) found = found || row.find('a') != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(CaveFileTest, NoLevelsBuildsNothingButCountsTheCaves) {
  ASSERT_EQ(ReadFileText(GameFile(MapCave("", "D\n") + ObjectsCave("", "Point=1 1 ROCK\n"), "")),
            -1);
  EXPECT_EQ(game().CavesRead, 2);
  EXPECT_EQ(AfterName(), "Processing BDCFF caves  1 2.\n");  // nothing converted, no warning
  // A map cave that was built would have laid steel wall, W, over these cells.
  EXPECT_EQ(Row(0, 0, 0), std::string(40, 'P'));
}

TEST_F(CaveFileTest, UnknownDefaultColourWarnsOncePerCave) {
  settings_.DefaultColorSet[0] = "Mauve";
  // The caves name all five colours themselves, yet the default is still converted once for each
  // cave, and its warning comes in front of that cave's number.
  ASSERT_EQ(ReadFileText(GameFile(ObjectsCave("") + ObjectsCave(""))), -1);
  EXPECT_EQ(AfterName(),
            "Processing BDCFF caves " + kWarnUnknownColor + " 1" + kWarnUnknownColor + " 2.\n");
}

TEST_F(CaveFileTest, CavesAfterTheSixtiethAreReadButNotStored) {
  OpenTestLog();
  std::string caves;
  for (int n = 1; n <= 60; ++n) caves += ObjectsCave("Name=Cave " + std::to_string(n) + "\n");
  // This cave has two Colors lines, since ObjectsCave adds its own: Mauve gives one warning and
  // ROCK one more.
  caves += ObjectsCave("Name=Extra\nColors=Mauve\n", "Point=1 1 ROCK\n");
  caves += ObjectsCave("Name=Extra 2\n", "Point=2 2 WALL\n");
  ASSERT_EQ(ReadFileText(GameFile(caves, "Levels=1\nCaves=62\n")), -1);
  EXPECT_EQ(game().CavesRead, 60);
  // The file says Caves=62, but the field ends up as the number of caves stored.
  EXPECT_EQ(game().GameInfo.Caves, 60);
  EXPECT_EQ(game().CaveTable[59].CaveName, "Cave 60");
  EXPECT_EQ(Row(59, 0, 1).substr(0, 3), "W..");
  // The caves after the sixtieth share one scratch record, so it holds the last of them.
  EXPECT_EQ(game().CaveTable[kScratchCave].CaveName, "Extra 2");
  std::string numbers;
  for (int n = 1; n <= 60; ++n) numbers.append(" ").append(std::to_string(n));
  // The extra caves' warnings still come; their numbers do not.
  EXPECT_EQ(AfterName(),
            "Processing BDCFF caves " + numbers + kWarnUnknownColor + kWarnObjectWord + ".\n");
  EXPECT_EQ(LogText(), "Name of BD game: Test.\n" + kWarnUnknownColor + kWarnObjectWord +
                           "BDCFF file game.bd read. There are 60 caves in 1 levels processed.\n");
}

TEST_F(CaveFileTest, FaultsOfCavesAfterTheSixtiethAreStillFatal) {
  std::string caves;
  for (int n = 1; n <= 61; ++n) caves += ObjectsCave("");
  // The bad line is in the 62nd cave, and the file breaks off right behind it. The code is still
  // 21 and not that of a missing tag, because the fault ends the read at once.
  EXPECT_EQ(ReadFileText(GameFile(caves + "[cave]\n" + kColors + "[objects]\nLine=0 0 1 2 WALL\n")),
            21);
  EXPECT_EQ(game().CavesRead, 60);
}

TEST_F(CaveFileTest, LongLinesAndNulBytes) {
  const std::string nul(1, '\0');
  const std::string long_line(5'000'000, 'x');
  const std::string cave = "[cave]\n" + long_line + "\nName=" + nul + "n" + nul + "\n" + kColors +
                           "[map]\n" + long_line + "\n." + nul + ".\n[/map]\n" + long_line +
                           "\n[/cave]\n";
  const std::string text = "[BDCFF]\n" + long_line +
                           "\n[game]\nName=Test\nLevels=1\nRemark=" + long_line + "\n\n" + cave +
                           "[/game]\n" + long_line + "\n[/BDCFF]\n";
  ASSERT_EQ(ReadFileText(text), -1);
  EXPECT_EQ(game().CaveTable[0].CaveName, nul + "n" + nul);
  EXPECT_EQ(game().GameInfo.GameRemark.size(), long_line.size());
  // The line that is too wide still takes row 0, so the short one lands in row 1, where the NUL
  // leaves a space between two cells of dirt.
  EXPECT_EQ(Row(0, 0, 1).substr(0, 4), ". .W");
  EXPECT_EQ(AfterName(), "Processing BDCFF caves " + kWarnTooWide + kWarnMapChar + " 1.\n");
}

}  // namespace
}  // namespace cavalith
