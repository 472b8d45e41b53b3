// Game properties: keys and spellings, the counts held to the table's limits, the end of the
// block and its errors.
#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"

namespace cavalith {
namespace {

class GamePropertiesTest : public CaveReaderTest {
 protected:
  // Reads text as the game block; returns the error code, or -1.
  int ReadGame(const std::string& text) {
    FeedCaveText(text);
    return ErrorOfStep([&] { reader_->ReadGameProperties(); });
  }
};

TEST_F(GamePropertiesTest, EveryTextKeyInBothSpellings) {
  const struct {
    std::string line;
    std::string GameInfoRecord::*field;
  } cases[] = {
      {"Date=", &GameInfoRecord::Date},
      {"date=", &GameInfoRecord::Date},
      {"Author=", &GameInfoRecord::Author},
      {"author=", &GameInfoRecord::Author},
      {"WWW=", &GameInfoRecord::WWW},
      {"www=", &GameInfoRecord::WWW},
      {"Charset=", &GameInfoRecord::GraphicsSet},  // not CharacterSet
      {"charset=", &GameInfoRecord::GraphicsSet},
      {"Fontset=", &GameInfoRecord::CharacterSet},
      {"fontset=", &GameInfoRecord::CharacterSet},
      {"Remark=", &GameInfoRecord::GameRemark},
      {"remark=", &GameInfoRecord::GameRemark},
      {"Description=", &GameInfoRecord::GameDescription},
      {"description=", &GameInfoRecord::GameDescription},
  };
  const std::string value = " a  value with\tall = kinds ";
  for (const auto& c : cases) {
    NewReader();
    ASSERT_EQ(ReadGame("Name=G\n" + c.line + value + "\n\n"), -1) << c.line;
    const GameInfoRecord& g = game().GameInfo;
    EXPECT_EQ(g.*c.field, value) << c.line;
    int set = 0;
    for (const std::string* f : {&g.Date, &g.Author, &g.WWW, &g.GraphicsSet, &g.CharacterSet,
                                 &g.GameRemark, &g.GameDescription}) {
      set += !f->empty();
    }
    EXPECT_EQ(set, 1) << c.line;  // no other field is touched
  }
}

TEST_F(GamePropertiesTest, OtherSpellingsAreIgnoredLines) {
  for (const std::string line : {"DATE=x", "Date =x", " Date=x", "DAte=x", "Www=x", "CharSet=x",
                                 "[cave] ", "Levels = 3", "LEVELS=3", "Dat=x"}) {
    NewReader();
    ASSERT_EQ(ReadGame("Name=G\n" + line + "\n\n"), -1) << line;
    EXPECT_EQ(game().GameInfo.Date, "") << line;
    EXPECT_EQ(game().GameInfo.WWW, "") << line;
    EXPECT_EQ(game().GameInfo.GraphicsSet, "") << line;
    EXPECT_EQ(game().GameInfo.Levels, 0) << line;
  }
}

TEST_F(GamePropertiesTest, NameLinesReportTheNameEachTimeAndTheLastOneCounts) {
  OpenTestLog();
  ASSERT_EQ(ReadGame("Name=First\nDate=d\nname= Second \n\nName=After the block\n"), -1);
  EXPECT_EQ(game().GameInfo.GameName, " Second ");
  EXPECT_EQ(ConsoleText(), "Name of BD game: First.\nName of BD game:  Second .\n");
  EXPECT_EQ(LogText(), ConsoleText());
  EXPECT_EQ(NextLine(), "Name=After the block");  // the block ended at the empty line
}

TEST_F(GamePropertiesTest, CountsAreReadWithBlanksDroppedAndHeldToTheTable) {
  const struct {
    std::string value;
    int32_t levels;  // as "Levels="; the limit is 5
    int32_t caves;   // as "Caves="; the limit is 60
  } cases[] = {
      {"", 0, 0},
      {"   ", 0, 0},
      {" 5 ", 5, 5},
      {"1 0", 5, 10},  // 10 levels are held to 5
      {"3", 3, 3},
      {"6", 5, 6},
      {"60", 5, 60},
      {"61", 5, 60},
      {"999999999999", 5, 60},
      {"0", 0, 0},
      {"-1", -1, -1},  // 0 or below stays as read
      {"-999999999999", -2147483647, -2147483647},
      {"4x", 5, 40},  // "x" keeps its place
  };
  for (const auto& c : cases) {
    NewReader();
    ASSERT_EQ(ReadGame("Name=G\nLevels=" + c.value + "\nCaves=" + c.value + "\n\n"), -1) << c.value;
    EXPECT_EQ(game().GameInfo.Levels, c.levels) << c.value;
    EXPECT_EQ(game().GameInfo.Caves, c.caves) << c.value;
  }
  NewReader();
  ASSERT_EQ(ReadGame("name=G\nlevels=2\ncaves=7\nLevels=4\n\n"), -1);
  EXPECT_EQ(game().GameInfo.Levels, 4);
  EXPECT_EQ(game().GameInfo.Caves, 7);
}

TEST_F(GamePropertiesTest, KeysInAnyOrderGiveTheSameRecord) {
  ASSERT_EQ(ReadGame("Caves=3\nWWW=w\nLevels=2\nName=G\nDate=d\n\n"), -1);
  const GameInfoRecord first = game().GameInfo;
  NewReader();
  ASSERT_EQ(ReadGame("Date=d\nName=G\nLevels=2\nCaves=3\nWWW=w\n\n"), -1);
  EXPECT_EQ(game().GameInfo.GameName, first.GameName);
  EXPECT_EQ(game().GameInfo.Date, first.Date);
  EXPECT_EQ(game().GameInfo.WWW, first.WWW);
  EXPECT_EQ(game().GameInfo.Levels, first.Levels);
  EXPECT_EQ(game().GameInfo.Caves, first.Caves);
}

TEST_F(GamePropertiesTest, EndOfTheBlockAndItsErrors) {
  const struct {
    std::string text;
    int error;
  } cases[] = {
      {"Name=G\n\n", -1},
      {"Name=G\n", -1},             // the read past the last line feed is the empty line
      {"Name=G\n   \n\n", -1},      // a line of blanks does not end the block
      {"Name=G\n[cave] \n\n", -1},  // not a cave tag
      {"Name=G\r\n\r\n", -1},       // CR LF line ends
      {"\nName=G\n\n", 3},          // an empty line right after [game]
      {"NAME=G\n\n", 3},
      {"Name=\n\n", 3},
      {"Name=G\nName=\n\n", 3},  // the last name counts
      {"Name=G\nCaves=2", 15},   // the file ends without a line feed
      {"Name=G", 15},
      {"Name=G\n[cave]\n\n", 15},
      {"Name=G\n[CAVE]\n", 15},
      {"Name=G\n[Cave]\n", 15},
      {"[cave]\n", 15},  // 15 comes before the missing name
      {"", 3},           // an empty file ends at once with an empty line
  };
  for (const auto& c : cases) {
    NewReader();
    EXPECT_EQ(ReadGame(c.text), c.error) << c.text;
  }
}

TEST_F(GamePropertiesTest, NameBeforeAnErrorIsStillReported) {
  EXPECT_EQ(ReadGame("Name=G\n[CAVE]\n"), 15);
  EXPECT_EQ(ConsoleText(),
            "Name of BD game: G.\nError: Game properties MUST end with white line!\n"
            "Press ENTER to exit.\n");
}

}  // namespace
}  // namespace cavalith
