// Cave table: what InitCave resets and what it leaves, FillCells, the scratch record, where a
// new reader starts.
#include "cavefile/cave_table.h"

#include "cavefile/cave_reader_fixture.h"
#include "settings/preferences.h"

namespace cavalith {
namespace {

// Fills a cave with odd values, runs one reader step and checks which fields changed and which
// kept their value. Scribble dirties the cave's record and cells together with the reading state,
// which all caves share, so a field that was reset can be told from one that was left alone.
// GameInfo.Levels has to be set before InitCave runs, because it limits the per-level resets. The
// other tests check FillCells, the choice of the cave to read into, and the zeroed start of a new
// reader against one that is in use.
class CaveTableTest : public CaveReaderTest {
 protected:
  // Puts odd values into every field that InitCave may or may not touch.
  void Scribble(int32_t cave) {
    CaveRecord& r = game().CaveTable[cave];
    r.CaveName = r.CaveRemark = r.CaveDescription = r.SlimePermeability = "old";
    r.Intermission = r.HasAmoeba = r.HasSlime = true;
    r.CaveDelay = r.DiamondValue = r.BonusDiamondValue = r.AmoebaTime = r.MagicWallTime = 77;
    for (int level = 0; level < MaxLevels; ++level) {
      r.CaveTime[level] = r.DiamondsRequired[level] = 77;
    }
    for (Rgb& c : r.ColorSet) c = 0x123456;
    CaveReadStateRecord& s = state();
    s.InitialFill = "old";
    s.HasRandomFill = true;
    // Neither 7 nor 8 is a value that InitCave sets, so an entry it skipped would show in the
    // checks.
    for (RandomFillEntry& e : s.RandomFillTable) e = {7, 8};
    for (int32_t& seed : s.RandSeed) seed = 99;
    s.HasMapSection = true;
    // Diamond shows as 'd' in Row, while the cells of a new game show as 'P', so a row of 'd'
    // proves the cells were left alone.
    FillLevels(cave, MaxLevels, Diamond);
  }
};

TEST_F(CaveTableTest, InitCaveResetsTheRecordAndTheReadingState) {
  // With 3 levels, indices 0 to 2 go to -1, while 3 and 4 keep the scribbled 77.
  game().GameInfo.Levels = 3;
  Scribble(4);
  reader_->InitCave(4);
  const CaveRecord& r = game().CaveTable[4];
  EXPECT_EQ(r.CaveName, "");
  EXPECT_EQ(r.CaveRemark, "");
  EXPECT_EQ(r.CaveDescription, "");
  EXPECT_EQ(r.SlimePermeability, "");
  EXPECT_FALSE(r.Intermission);
  EXPECT_FALSE(r.HasAmoeba);
  EXPECT_FALSE(r.HasSlime);
  EXPECT_EQ(r.CaveDelay, -1);
  EXPECT_EQ(r.DiamondValue, -1);
  EXPECT_EQ(r.BonusDiamondValue, -1);
  EXPECT_EQ(r.AmoebaTime, -1);
  EXPECT_EQ(r.MagicWallTime, -1);
  // Only the levels below Levels are reset.
  const int32_t expected_times[MaxLevels] = {-1, -1, -1, 77, 77};
  for (int level = 0; level < MaxLevels; ++level) {
    EXPECT_EQ(r.CaveTime[level], expected_times[level]) << level;
    EXPECT_EQ(r.DiamondsRequired[level], expected_times[level]) << level;
  }
  // The default colour set: Black Black Brown LightRed White.
  const Rgb expected_colors[] = {kBlack, kBlack, kBrown, kLightRed, kWhite};
  for (int slot = 0; slot < kColorSlots; ++slot) EXPECT_EQ(r.ColorSet[slot], expected_colors[slot]);
  const CaveReadStateRecord& s = state();
  EXPECT_EQ(s.InitialFill, "DIRT");
  EXPECT_FALSE(s.HasRandomFill);
  for (const RandomFillEntry& e : s.RandomFillTable) {
    EXPECT_EQ(e.RandomFillItem, 0);
    // 300 is the value InitCave sets; a reader that has not run it holds 0 here, as the last test
    // shows.
    EXPECT_EQ(e.RandomFillThreshold, 300);
  }
  // Seeds, the section kind and the cells are left as they were.
  for (int32_t seed : s.RandSeed) EXPECT_EQ(seed, 99);
  EXPECT_TRUE(s.HasMapSection);
  EXPECT_EQ(Row(4, 4, 21), std::string(40, 'd'));
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(CaveTableTest, InitCaveLeavesOtherCaves) {
  game().GameInfo.Levels = 5;
  Scribble(0);
  // Scribble also changed the shared reading state, which this call resets, so only the record and
  // cells of cave 0 can be expected to survive.
  reader_->InitCave(1);
  EXPECT_EQ(game().CaveTable[0].CaveName, "old");
  EXPECT_EQ(game().CaveTable[0].CaveTime[0], 77);
  EXPECT_EQ(game().CaveTable[0].ColorSet[0], 0x123456);
  EXPECT_EQ(Row(0, 0, 0), std::string(40, 'd'));
}

TEST_F(CaveTableTest, UnknownDefaultColourWarnsAtEveryInitCave) {
  // The reader already exists at this point, so the warning also shows that colour names are
  // looked up when InitCave runs, not when the reader is built.
  settings_.DefaultColorSet[2] = "Mauve";
  reader_->InitCave(0);
  EXPECT_EQ(ConsoleText(), kWarnUnknownColor);
  EXPECT_EQ(game().CaveTable[0].ColorSet[2], kGray2);
  reader_->InitCave(1);
  reader_->InitCave(0);
  // The console text is never cleared here: one warning from the first call and two from the later
  // ones make 3, although cave 0 is merely set up again.
  EXPECT_EQ(CountOf(kWarnUnknownColor), 3);
}

TEST_F(CaveTableTest, FillCellsWritesTheRectangleOnly) {
  // Both bounds are inclusive: rows 1 to 20 and columns 1 to 38 give 20 * 38 = 760 cells, and the
  // whole level gives 22 * 40 = 880.
  const struct {
    int32_t first_row, last_row, first_column, last_column;
    int written;
  } cases[] = {
      {1, 20, 1, 38, 760}, {0, 21, 0, 39, 880}, {5, 4, 0, 39, 0},  // rows the wrong way round
      {0, 21, 9, 8, 0},                                            // columns the wrong way round
      {3, 3, 7, 7, 1},
  };
  for (const auto& c : cases) {
    // Without a new game, walls written by the previous case would be counted again.
    NewReader();
    FillCells(game().CaveCells[2][1], Wall, c.first_row, c.last_row, c.first_column, c.last_column);
    int written = 0;
    for (int32_t row = 0; row < CaveHeight; ++row) {
      for (int32_t column = 0; column < CaveWidth; ++column) {
        // With reversed bounds such as rows 5 to 4, no row meets both conditions, so every cell is
        // expected to stay Inbox, the item with code 0.
        const bool inside = row >= c.first_row && row <= c.last_row && column >= c.first_column &&
                            column <= c.last_column;
        const ItemCode item = game().CaveCells[2][1][row][column];
        EXPECT_EQ(item, inside ? Wall : Inbox) << row << "," << column;
        written += item == Wall;
      }
    }
    EXPECT_EQ(written, c.written);
    // No other level or cave is touched.
    EXPECT_EQ(Row(2, 0, 3), std::string(40, 'P'));
    EXPECT_EQ(Row(1, 1, 3), std::string(40, 'P'));
  }
}

TEST_F(CaveTableTest, CavesAfterTheSixtiethGoIntoTheScratchRecord) {
  const struct {
    int32_t read;
    int32_t cave;
  } cases[] = {{0, 0}, {59, 59}, {60, kScratchCave}};
  // CavesRead counts the caves already finished, so 59 still selects the last regular slot and 60
  // is the first value sent to the scratch record.
  for (const auto& c : cases) {
    game().CavesRead = c.read;
    EXPECT_EQ(reader_->CaveBeingRead(), c.cave) << c.read;
  }
  EXPECT_EQ(kScratchCave, MaxCaves);
}

TEST_F(CaveTableTest, ANewReaderStartsFromProgramStart) {
  // Another reader's game and reading state, full of odd values, are not where a new one starts.
  game().GameInfo.Levels = 5;
  Scribble(kScratchCave);
  Scribble(0);
  game().CavesRead = 12;
  // This reader shares settings_ and report_ with the fixture's reader but must hold a game and a
  // reading state of its own.
  CaveFileReader fresh(settings_, report_);
  const Game& g = fresh.game();
  EXPECT_EQ(g.CavesRead, 0);
  EXPECT_EQ(g.GameInfo.Levels, 0);
  for (int32_t cave : {0, kScratchCave}) {
    const CaveRecord& r = g.CaveTable[cave];
    EXPECT_EQ(r.CaveName, "");
    // The delay is 0 here, not the -1 of InitCave, because a new reader has not set up any cave
    // yet.
    EXPECT_EQ(r.CaveDelay, 0);
    EXPECT_EQ(r.CaveTime[4], 0);
    EXPECT_EQ(r.ColorSet[0], 0);
    EXPECT_FALSE(r.Intermission);
    EXPECT_EQ(RowOf(g, cave, 4, 21), std::string(40, 'P'));
  }
  const CaveReadStateRecord& s = fresh.state();
  EXPECT_EQ(s.InitialFill, "");
  EXPECT_EQ(s.RandSeed[0], 0);
  EXPECT_EQ(s.RandomFillTable[9].RandomFillThreshold, 0);
  EXPECT_FALSE(s.HasMapSection);
  // The other reader keeps what it holds.
  EXPECT_EQ(game().CavesRead, 12);
  EXPECT_EQ(game().CaveTable[0].CaveName, "old");
  EXPECT_EQ(Row(kScratchCave, 4, 21), std::string(40, 'd'));
}

}  // namespace
}  // namespace cavalith
