// Map section: rows and columns that are stored, empty lines, the width and height warnings,
// unknown characters per level, the end tag.
#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"

namespace cavalith {
namespace {

class MapSectionTest : public CaveReaderTest {
 protected:
  // Prepares the levels as the cave builder does (steel wall) and reads text as the map
  // section of cave 1; returns the error code, or -1.
  int ReadMap(int32_t levels, const std::string& text) {
    game().GameInfo.Levels = levels;
    FillLevels(1, levels, SteelWall);
    FeedCaveText(text);
    return ErrorOfStep([&] { reader_->ReadMapSection(1); });
  }
  static std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
  }
};

const std::string kWall(40, 'W');
const std::string kRow = "WP.rdwMxvVQqOoBbCcasFXH W..............W";
const std::string kRowItems = "WP.rdwMxxxQQQQBBBBasFXH W..............W";  // as items

TEST_F(MapSectionTest, FullMapGoesIntoEveryLevel) {
  std::string text = kWall + "\n" + Lines(20, kRow) + kWall + "\n[/map]\nafter\n";
  ASSERT_EQ(ReadMap(3, text), -1);
  for (int32_t level = 0; level < 3; ++level) {
    EXPECT_EQ(Row(1, level, 0), kWall);
    for (int32_t row = 1; row <= 20; ++row) EXPECT_EQ(Row(1, level, row), kRowItems) << row;
    EXPECT_EQ(Row(1, level, 21), kWall);
  }
  EXPECT_EQ(Row(1, 3, 5), std::string(40, 'P'));  // a level at Levels is not touched
  EXPECT_EQ(ConsoleText(), "");
  EXPECT_EQ(NextLine(), "after");
}

TEST_F(MapSectionTest, LineWidths) {
  const struct {
    size_t length;
    int warnings;
  } cases[] = {{0, 0}, {1, 0}, {12, 0}, {39, 0}, {40, 0}, {41, 1}, {100, 1}, {100000, 1}};
  for (const auto& c : cases) {
    console_.Text.clear();
    std::string line;
    for (size_t i = 0; i < c.length; ++i) line += "rd"[i % 2];
    ASSERT_EQ(ReadMap(2, "rrrr\n" + line + "\n[/map]\n"), -1) << c.length;
    EXPECT_EQ(CountOf(kWarnTooWide), c.warnings) << c.length;
    // An empty line takes no row: row 1 then stays steel wall.
    const size_t stored = std::min<size_t>(c.length, 40);
    const int32_t row = 1;
    for (int32_t level = 0; level < 2; ++level) {
      EXPECT_EQ(Row(1, level, row), line.substr(0, stored) + std::string(40 - stored, 'W'))
          << c.length;
    }
  }
}

TEST_F(MapSectionTest, CharactersPastColumn39AreNotConverted) {
  ASSERT_EQ(ReadMap(5, std::string("D") + std::string(39, '.') + "DDD\n[/map]\n"), -1);
  EXPECT_EQ(ConsoleText(),
            Lines(5, kWarnMapChar.substr(0, kWarnMapChar.size() - 1)) + kWarnTooWide);
  EXPECT_EQ(Row(1, 4, 0), std::string(" ") + std::string(39, '.'));
}

TEST_F(MapSectionTest, RowCountsAndEmptyLines) {
  const struct {
    std::string text;
    int stored_rows;  // rows 0 .. stored_rows - 1 hold "d"
    int warnings;     // warning 2
  } cases[] = {
      {Lines(20, "d"), 20, 0},
      {Lines(22, "d"), 22, 0},
      {Lines(23, "d") + "\n", 22, 2},  // the empty line after the 23rd warns again
      {Lines(25, "d"), 22, 3},
      {Lines(22, "d") + "\n\n", 22, 0},
      {"\n\n" + Lines(3, "d") + "\n" + Lines(3, "d"), 6, 0},  // empty lines take no row
      {Lines(23, "d") + Lines(3, ""), 22, 4},
  };
  for (const auto& c : cases) {
    console_.Text.clear();
    ASSERT_EQ(ReadMap(1, c.text + "[/map]\n"), -1) << c.text;
    EXPECT_EQ(CountOf(kWarnTooHigh), c.warnings) << c.text;
    for (int32_t row = 0; row < CaveHeight; ++row) {
      EXPECT_EQ(Row(1, 0, row)[0], row < c.stored_rows ? 'd' : 'W') << c.text << " row " << row;
    }
  }
}

TEST_F(MapSectionTest, RowsPastTheGridAreNotConverted) {
  ASSERT_EQ(ReadMap(2, Lines(22, "d") + "DDDD\n[/map]\n"), -1);
  EXPECT_EQ(ConsoleText(), kWarnTooHigh);
}

TEST_F(MapSectionTest, UnknownCharacterWarnsOncePerLevel) {
  const struct {
    int32_t levels;
    int warnings;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}};
  for (const auto& c : cases) {
    console_.Text.clear();
    ASSERT_EQ(ReadMap(c.levels, "..D..\n[/map]\n"), -1);
    EXPECT_EQ(CountOf(kWarnMapChar), c.warnings) << c.levels;
    for (int32_t level = 0; level < c.levels; ++level) {
      EXPECT_EQ(Row(1, level, 0).substr(0, 6), ".. ..W");
    }
  }
}

TEST_F(MapSectionTest, EndTagsAndTheEndOfTheFile) {
  const struct {
    std::string text;
    int error;
    int rows;  // map lines taken as rows
  } cases[] = {
      {"d\n[/map]\n", -1, 1},
      {"d\n[/MAP]\n", -1, 1},
      {"d\n[/Map]\n", -1, 1},
      {"d\n[/map]", -1, 1},  // on the last line, without a line end
      {"d\r\n[/map]\r\n", -1, 1},
      {"d\n[/map] \nd\n[/map]\n", -1, 3},               // "[/map] " is a row of seven cells
      {"d\n[/cave]\n[cave]\nName=x\n[/map]\n", -1, 4},  // runs on to the next end tag
      {"d\n", 14, 1},
      {"d\nd", 14, 1},
      {"", 14, 0},
      {"d\n[/mAp]\n", 14, 2},
  };
  for (const auto& c : cases) {
    console_.Text.clear();
    EXPECT_EQ(ReadMap(1, c.text), c.error) << c.text;
    for (int32_t row = 0; row < 5; ++row) {
      EXPECT_EQ(Row(1, 0, row) == kWall, row >= c.rows) << c.text << " row " << row;
    }
  }
  console_.Text.clear();
  ASSERT_EQ(ReadMap(1, "d\n[/map] \n[/map]\n"), -1);
  // Every character is a cell: "a" is amoeba, the blank is space, the other five are unknown.
  EXPECT_EQ(Row(1, 0, 1), "   a   " + std::string(33, 'W'));
  EXPECT_EQ(CountOf(kWarnMapChar), 5);
}

}  // namespace
}  // namespace cavalith
