// Objects section: each command's cells, its errors and warnings, and commands whose cells lie
// far outside the grid.
#include <set>
#include <utility>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"

namespace cavalith {
namespace {

using Cells = std::set<std::pair<int, int>>;  // (x, y): column, row

// Feeds short command texts to the reader's objects step and compares the cells of cave 2, the
// error code and the console warnings with expected tables. Draw refills the cave, feeds the text
// and runs the step; Holding then reads one level back as a set of (column, row) pairs, which Span
// or a literal list states in the same form. Because each Draw refills the cells, table cases do
// not affect one another's cells, but the console text accumulates until a test clears it. The
// later tests use coordinates near the 32-bit limits, where only the part of a shape inside the 40
// x 22 grid may be drawn.
class ObjectsSectionTest : public CaveReaderTest {
 protected:
  // Fills the levels of cave 2 with base and reads lines plus the end tag as its objects
  // section; returns the error code, or -1.
  int Draw(const std::string& lines, int32_t levels = 1, ItemCode base = Dirt,
           bool intermission = false) {
    game().GameInfo.Levels = levels;
    // All MaxLevels levels are refilled, not just those in use, so that a level at or above the
    // given count can be checked for stray drawing and nothing is left from an earlier Draw.
    FillLevels(2, MaxLevels, base);
    // Set on each call, because a true left by an earlier case would narrow the cells that Add may
    // write to.
    game().CaveTable[2].Intermission = intermission;
    // The line "after" lets a test check with NextLine that the step consumed the end tag and
    // nothing beyond it.
    FeedCaveText(lines + "\n[/objects]\nafter\n");
    return ErrorOfStep([&] { reader_->ReadObjectsSection(2); });
  }
  // The cells of a level that hold item.
  Cells Holding(ItemCode item, int32_t level = 0) const {
    Cells cells;
    for (int y = 0; y < CaveHeight; ++y) {
      for (int x = 0; x < CaveWidth; ++x) {
        // The array is indexed row first, while the pairs hold the column first, as the commands
        // write them.
        if (game().CaveCells[2][level][y][x] == item) cells.insert({x, y});
      }
    }
    return cells;
  }
  // Both corners are included, so Span(2, 2, 6, 2) is five cells; corners in descending order give
  // an empty set.
  static Cells Span(int x1, int y1, int x2, int y2) {  // every cell of a rectangle
    Cells cells;
    for (int x = x1; x <= x2; ++x) {
      for (int y = y1; y <= y2; ++y) cells.insert({x, y});
    }
    return cells;
  }
};

TEST_F(ObjectsSectionTest, CommandsDrawTheirCells) {
  const struct {
    std::string line;
    ItemCode item;
    Cells cells;
  } cases[] = {
      {"Point=5 3 DIAMOND", Diamond, {{5, 3}}},
      {"point=0 21 DIAMOND", Diamond, {{0, 21}}},
      {"Point=5 3 DIA MOND", Diamond, {{5, 3}}},  // blanks in the last word are dropped
      {"Point=5  DIAMOND", Diamond, {{5, 0}}},    // an empty field is 0
      {"Line=2 2 6 6 WALL", Wall, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {"Line=6 6 2 2 WALL", Wall, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {"Line=2 6 6 2 WALL", Wall, {{2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}}},
      {"line=6 2 2 6 WALL", Wall, {{2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}}},
      {"Line=6 2 2 2 WALL", Wall, Span(2, 2, 6, 2)},
      {"Line=2 6 2 2 WALL", Wall, Span(2, 2, 2, 6)},
      {"Line=3 3 3 3 WALL", Wall, {{3, 3}}},
      {"Line=0 10 39 10 WALL", Wall, Span(0, 10, 39, 10)},
      {"Rectangle=1 1 4 3 WALL",
       Wall,
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"rectangle=2 2 2 5 WALL", Wall, Span(2, 2, 2, 5)},
      {"FillRect=1 1 4 3 WALL", Wall, Span(1, 1, 4, 3)},
      {"fillrect=1 1 4 3 WALL ", Wall, Span(1, 1, 4, 3)},  // an empty fill word
      {"Raster=3 2 4 2 5 3 BOULDER",
       Boulder,
       {{3, 2}, {8, 2}, {13, 2}, {18, 2}, {3, 5}, {8, 5}, {13, 5}, {18, 5}}},
      {"raster=3 2 3 1 -1 0 BOULDER", Boulder, {{3, 2}, {2, 2}, {1, 2}}},
      {"Raster=3 2 0 2 5 3 BOULDER", Boulder, {}},
      {"Raster=3 2 2 -1 5 3 BOULDER", Boulder, {}},
      {"Raster=3 2 4 2 0 0 BOULDER", Boulder, {{3, 2}}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Draw(c.line), -1) << c.line;
    EXPECT_EQ(Holding(c.item), c.cells) << c.line;
    // The grid has 40 * 22 = 880 cells, so this count shows that no cell besides the expected ones
    // lost its dirt.
    EXPECT_EQ(Holding(Dirt).size(), 880 - c.cells.size()) << c.line;
    EXPECT_EQ(NextLine(), "after") << c.line;
  }
  // The console is not cleared inside the loop, so this one check covers all the cases above.
  EXPECT_EQ(ConsoleText(), "");
}

// The base is space here, so any dirt must come from the second word. The rectangle is 4 x 3: its
// inside is 2 x 1 = 2 cells and its border 12 - 2 = 10.
TEST_F(ObjectsSectionTest, FillRectFillsTheInsideWithTheSecondWord) {
  ASSERT_EQ(Draw("FillRect=1 1 4 3 WALL DIRT", 1, Space), -1);
  EXPECT_EQ(Holding(Dirt), (Cells{{2, 2}, {3, 2}}));
  EXPECT_EQ(Holding(Wall).size(), 10u);
  ASSERT_EQ(Draw("Rectangle=1 1 4 3 WALL", 1, Space), -1);
  EXPECT_EQ(Holding(Space).size(), 870u);  // the inside keeps what it held
}

TEST_F(ObjectsSectionTest, EveryLevelBelowLevelsIsDrawn) {
  ASSERT_EQ(Draw("Point=5 3 DIAMOND\nLine=0 0 0 4 WALL", 3), -1);
  for (int32_t level = 0; level < MaxLevels; ++level) {
    EXPECT_EQ(Holding(Diamond, level).size(), level < 3 ? 1u : 0u) << level;
    EXPECT_EQ(Holding(Wall, level).size(), level < 3 ? 5u : 0u) << level;
  }
}

// The count shows that the word is converted for each cell drawn, not once per command: the 4 x 3
// FillRect gives 12 warnings on one level and 48 on four. With two words, only the cells drawn
// with the unknown one count, 2 inside or 10 on the border.
TEST_F(ObjectsSectionTest, UnknownWordWarnsOncePerCellAndLevel) {
  const struct {
    std::string line;
    int cells;
  } cases[] = {
      {"Point=1 1 ROCK", 1},
      {"Line=0 0 3 0 ROCK", 4},
      {"Line=0 0 3 3 ROCK", 4},
      {"Rectangle=1 1 4 3 ROCK", 10},
      {"FillRect=1 1 4 3 ROCK", 12},
      {"FillRect=1 1 4 3 WALL ROCK", 2},
      {"FillRect=1 1 4 3 ROCK WALL", 10},
      {"Raster=0 0 3 2 1 1 ROCK", 6},
      {"Raster=0 0 3 2 0 0 ROCK", 6},  // the same cell, drawn six times
  };
  for (const auto& c : cases) {
    for (int32_t levels : {1, 4}) {
      console_.Text.clear();
      ASSERT_EQ(Draw(c.line, levels), -1) << c.line;
      EXPECT_EQ(CountOf(kWarnObjectWord), c.cells * levels) << c.line << " levels " << levels;
    }
  }
}

// Code 22 stands for a missing field or item word, 21 for a line that is neither straight nor at
// 45 degrees (2,2 to 6,5 spans 4 columns but 3 rows), and 19 and 20 for rectangle corners in
// descending order. A tab does not separate fields, so "5\t3 X" is one word short. The line from
// -2000000000 to 2000000000 spans 4000000000 columns, more than 32 bits hold, and must still be
// refused.
TEST_F(ObjectsSectionTest, CommandErrors) {
  const struct {
    std::string line;
    int error;
  } cases[] = {
      {"Point=5 3", 22},
      {"Point=5 3 ", 22},
      {"Point=", 22},
      {"Point=5", 22},
      {"point=5 ", 22},
      {"Point=5\t3 X", 22},
      {"Line=1 1 2 2", 22},
      {"Line=2 2 6 5 WALL", 21},
      {"Line=0 0 1 2 WALL", 21},
      {"Line=-2000000000 0 2000000000 1 WALL", 21},
      {"Rectangle=4 1 1 3 WALL", 19},
      {"Rectangle=1 3 4 1 WALL", 19},
      {"FillRect=4 1 1 3 WALL", 20},
      {"FillRect=1 3 4 1 WALL DIRT", 20},
      {"Raster=1 2 3 4 5 6", 22},
      {"Raster=1 2 3 4 5", 22},
      {"Add=1 0 DIAMOND", 22},
      {"Add=1 0 DIAMOND ", 22},
      {"Add=1 0", 22},
      {"Add=", 22},
  };
  for (const auto& c : cases) EXPECT_EQ(Draw(c.line), c.error) << c.line;
}

TEST_F(ObjectsSectionTest, EndTagAndIgnoredLines) {
  const struct {
    std::string text;
    int error;
  } cases[] = {
      {"[/objects]\n", -1},
      {"[/OBJECTS]\n", -1},
      {"[/Objects]", -1},
      {"[/objects]\r\n", -1},
      {"", 18},
      {"Point=1 1 WALL\n", 18},
      {"[/objects] \n", 18},
      {"Point=1 1 WALL", 18},  // the last line is no command
  };
  // Draw would append an end tag, so these cases feed their text directly.
  for (const auto& c : cases) {
    game().GameInfo.Levels = 1;
    FillLevels(2, 1, Dirt);
    FeedCaveText(c.text);
    EXPECT_EQ(ErrorOfStep([&] { reader_->ReadObjectsSection(2); }), c.error) << c.text;
  }
  // This sees only what the last case left, as each round refills the level: a Point on a last
  // line without a line end draws nothing. The check depends on that case staying last in the
  // table.
  EXPECT_EQ(Holding(Wall).size(), 0u);
  console_.Text.clear();
  // Command names match only in the listed spellings, so "POINT" is skipped although "Point" and
  // "point" work, and a blank before the name or the equals sign also hides the command. Such
  // lines give neither an error nor a warning.
  ASSERT_EQ(Draw(" Point=5 3 WALL\nPOINT=5 3 WALL\nPoint =5 3 WALL\n\n; Point=5 3 WALL\n"
                 "[/cave]\n[cave]\nName=x"),
            -1);
  EXPECT_EQ(Holding(Wall).size(), 0u);
  EXPECT_EQ(ConsoleText(), "");
}

// Tags of other sections do not stop the step. It reads on to the end tag that Draw appends, and
// the second Point, written under the next cave, is drawn into cave 2 as well.
TEST_F(ObjectsSectionTest, MissingEndTagRunsIntoTheNextCave) {
  ASSERT_EQ(Draw("Point=1 1 WALL\n[/cave]\n[cave]\nName=x\nColors=Red\n[objects]\nPoint=2 2 WALL"),
            -1);
  EXPECT_EQ(Holding(Wall), (Cells{{1, 1}, {2, 2}}));
}

// The scan and the target have different bounds. Rows 1 to 21 and columns 1 to 39 are searched,
// but a target in column 39 or row 21 is dropped: with "0 0" the diamonds at (39,9) and (12,21)
// are found yet keep their cells. An intermission narrows the targets, not the search: the diamond
// at (19,6) is still found and puts a space at (18,6). Offsets of 2147483647 must not wrap round
// into the grid.
TEST_F(ObjectsSectionTest, AddPutsTheItemNextToEachFoundOne) {
  // Diamonds at (5,3), on the left and right edges, and in the bottom and top rows.
  const std::string diamonds =
      "Point=5 3 DIAMOND\nPoint=0 7 DIAMOND\nPoint=39 9 DIAMOND\nPoint=12 21 DIAMOND\n"
      "Point=14 0 DIAMOND\nPoint=19 6 DIAMOND\n";
  const struct {
    std::string add;
    bool intermission;
    Cells spaces;
  } cases[] = {
      {"Add=1 0 DIAMOND SPACE", false, {{6, 3}, {20, 6}}},             // (40,9) lies outside
      {"Add=-1 0 DIAMOND SPACE", false, {{4, 3}, {38, 9}, {18, 6}}},   // column 39 is scanned
      {"Add=0 -1 DIAMOND SPACE", false, {{5, 2}, {12, 20}, {19, 5}}},  // so is row 21
      {"Add=0 1 DIAMOND SPACE", false, {{5, 4}, {19, 7}}},             // row 0 is not scanned
      {"Add=1 0 DIAMOND SPACE", true, {{6, 3}}},  // (20,6) lies outside an intermission
      {"Add=-1 0 DIAMOND SPACE", true, {{4, 3}, {18, 6}}},
      {"Add=2147483647 2147483647 DIAMOND SPACE", false, {}},
      {"Add=-2147483647 0 DIAMOND SPACE", false, {}},
      {"add=0 0 DIAMOND SPACE", false, {{5, 3}, {19, 6}}},  // the cell itself
      {"Add=1 0 FIREFLY SPACE", false, {}},  // unknown: it searches Space, and finds none
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Draw(diamonds + c.add, 1, Dirt, c.intermission), -1) << c.add;
    EXPECT_EQ(Holding(Space), c.spaces) << c.add << (c.intermission ? " intermission" : "");
  }
}

// The scan works on the live cells, so a boulder placed at (6,4) is found in turn and places one
// at (7,4). The chain ends at the last permitted target: column 38, row 20, or column 18 in an
// intermission. Collecting the finds before drawing would give a single new boulder.
TEST_F(ObjectsSectionTest, AddFindsWhatItAddedAhead) {
  ASSERT_EQ(Draw("Point=5 4 BOULDER\nAdd=1 0 BOULDER BOULDER", 2), -1);
  for (int32_t level = 0; level < 2; ++level) EXPECT_EQ(Holding(Boulder, level), Span(5, 4, 38, 4));
  ASSERT_EQ(Draw("Point=5 4 BOULDER\nAdd=0 1 BOULDER BOULDER"), -1);
  EXPECT_EQ(Holding(Boulder), Span(5, 4, 5, 20));
  ASSERT_EQ(Draw("Point=5 4 BOULDER\nAdd=1 0 BOULDER BOULDER", 1, Dirt, true), -1);
  EXPECT_EQ(Holding(Boulder), Span(5, 4, 18, 4));
}

TEST_F(ObjectsSectionTest, AddWithAnUnknownSearchedWordLooksForSpace) {
  // Each space gets a wall to its right, which hides the next space from the scan: walls in
  // every second column 2..38 of rows 1..20, the same as when SPACE is searched.
  Cells walls;
  // In a row, column 1 puts a wall in 2, column 3 in 4, and so on to 37 and 38; the target of
  // column 39 would be 40. Row 21 is searched too, but its targets lie outside the permitted rows.
  for (int y = 1; y <= 20; ++y) {
    for (int x = 2; x <= 38; x += 2) walls.insert({x, y});
  }
  for (const std::string searched : {"ROCK", "SPACE"}) {
    ASSERT_EQ(Draw("Add=1 0 " + searched + " WALL", 2, Space), -1) << searched;
    for (int32_t level = 0; level < 2; ++level) EXPECT_EQ(Holding(Wall, level), walls) << searched;
  }
}

TEST_F(ObjectsSectionTest, AddConvertsTheSearchedWordForEveryScannedCell) {
  // 21 rows x 39 columns per level; the added word only where the searched item is found.
  ASSERT_EQ(Draw("Add=1 0 ROCK WALL", 2), -1);
  // 2 * 21 * 39 = 1638 warnings, though no wall is placed, since the level is all dirt and the
  // unknown word stands for space.
  EXPECT_EQ(CountOf(kWarnObjectWord), 2 * 21 * 39);
  console_.Text.clear();
  ASSERT_EQ(Draw("Point=5 3 DIAMOND\nPoint=9 9 DIAMOND\nAdd=1 0 DIAMOND STONE", 3), -1);
  // Two diamonds on each of three levels give 6 conversions of the added word.
  EXPECT_EQ(CountOf(kWarnObjectWord), 2 * 3);
}

// Huge shapes must be cut to the grid before they are walked. A raster step of 0 stays on one
// cell, so its count is capped at the grid's size instead: 40 * 22 draws for two zero steps, 3 *
// 17 where three columns coincide and rows 5 to 21 are stepped through. Multiplying an index by a
// step can reach about 4.6e18, far beyond 32 bits.
TEST_F(ObjectsSectionTest, CellsOutsideTheGridAreSkippedWithoutAWord) {
  // Unknown word ROCK draws Space: each drawn cell is one warning, each skipped one none.
  const struct {
    std::string line;
    Cells cells;
    int draws;
  } cases[] = {
      {"Point=-1 5 ROCK", {}, 0},
      {"Point=40 5 ROCK", {}, 0},
      {"Point=5 22 ROCK", {}, 0},
      {"Point=5 -1 ROCK", {}, 0},
      {"Point=2147483647 -2147483647 ROCK", {}, 0},
      {"Point=99999999999 0 ROCK", {}, 0},
      {"Line=-2000000000 5 2000000000 5 ROCK", Span(0, 5, 39, 5), 40},
      {"Line=2000000000 5 -2000000000 5 ROCK", Span(0, 5, 39, 5), 40},
      {"Line=7 2000000000 7 -2000000000 ROCK", Span(7, 0, 7, 21), 22},
      {"Line=-2000000000 -2000000000 2000000000 2000000000 ROCK", {}, 22},
      {"Line=2000000000 -2000000000 -2000000000 2000000000 ROCK", {{0, 0}}, 1},
      {"Line=-2147483647 -2147483647 2147483647 -2147483647 ROCK", {}, 0},
      {"Line=45 -3 35 7 ROCK", {{39, 3}, {38, 4}, {37, 5}, {36, 6}, {35, 7}}, 5},
      {"Rectangle=-2000000000 -2000000000 2000000000 2000000000 ROCK", {}, 0},
      {"Rectangle=-5 -5 10 10 ROCK", {}, 21},
      {"Rectangle=-2147483647 3 2147483647 3 ROCK", Span(0, 3, 39, 3), 40},
      {"FillRect=-2000000000 -2000000000 2000000000 2000000000 WALL ROCK", Span(0, 0, 39, 21), 880},
      {"FillRect=-2000000000 -2000000000 2000000000 2000000000 ROCK", Span(0, 0, 39, 21), 880},
      {"Raster=0 0 2000000000 2000000000 1 1 ROCK", Span(0, 0, 39, 21), 880},
      {"Raster=5 5 2000000000 2000000000 0 0 ROCK", {{5, 5}}, 40 * 22},
      {"Raster=5 5 2000000000 1 -1 0 ROCK", Span(0, 5, 5, 5), 6},
      {"Raster=5 5 2000000000 1 1 0 ROCK", Span(5, 5, 39, 5), 35},
      {"Raster=-2000000000 0 2000000000 1 2 0 ROCK", {}, 20},
      {"Raster=0 0 3 3 1000000000 1000000000 ROCK", {{0, 0}}, 1},
      {"Raster=5 5 3 2000000000 0 1 ROCK", Span(5, 5, 5, 21), 3 * 17},
      {"Raster=5 5 2000000000 3 0 -1 ROCK", Span(5, 3, 5, 5), 40 * 3},
      {"Raster=2147483647 2147483647 2147483647 2147483647 -2147483647 -2147483647 ROCK",
       {{0, 0}},
       1},
      {"Raster=-2147483647 -2147483647 2147483647 2147483647 2147483647 2147483647 ROCK",
       {{0, 0}},
       1},
      {"Raster=50 50 2000000000 2000000000 0 0 ROCK", {}, 0},
  };
  for (const auto& c : cases) {
    console_.Text.clear();
    ASSERT_EQ(Draw(c.line), -1) << c.line;
    EXPECT_EQ(CountOf(kWarnObjectWord), c.draws) << c.line;
    // An empty set beside a nonzero draw count means that the cells are not listed here, as for
    // the long diagonal with 22 draws; then only the count is checked.
    if (!c.cells.empty()) {
      EXPECT_EQ(Holding(Space), c.cells) << c.line;
    }
    // Everything is either space or untouched dirt, so the WALL border of the huge FillRect, which
    // lies wholly outside, left no cell behind.
    EXPECT_EQ(Holding(Space).size() + Holding(Dirt).size(), 880u) << c.line;
  }
}

TEST_F(ObjectsSectionTest, OffGridShapesKeepTheirInGridCells) {
  // The diagonal through the grid from far away, and the outline of a rectangle that only
  // partly lies in it.
  ASSERT_EQ(Draw("Line=-2000000000 -2000000000 2000000000 2000000000 WALL"), -1);
  Cells diagonal;
  // The diagonal leaves the grid at the bottom, after row 21, so columns 22 to 39 get nothing.
  for (int i = 0; i < 22; ++i) diagonal.insert({i, i});
  EXPECT_EQ(Holding(Wall), diagonal);
  ASSERT_EQ(Draw("Rectangle=-5 -5 10 10 WALL"), -1);
  // The left and top sides lie at -5, which leaves the right side in column 10 and the bottom in
  // row 10, 11 cells each with a shared corner: the 21 draws counted in the test before.
  Cells outline = Span(10, 0, 10, 10);
  for (int x = 0; x <= 10; ++x) outline.insert({x, 10});
  EXPECT_EQ(Holding(Wall), outline);
  ASSERT_EQ(Draw("Raster=-2000000000 0 2000000000 1 2 0 WALL"), -1);
  Cells even;
  // Starting at -2000000000 with step 2, index 1000000000 lands on column 0, so the even columns
  // up to 38 are hit.
  for (int x = 0; x < 40; x += 2) even.insert({x, 0});
  EXPECT_EQ(Holding(Wall), even);
}

}  // namespace
}  // namespace cavalith
