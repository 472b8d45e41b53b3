// Random fill: the generator's steps, the cells of a level from its seed and thresholds, the
// rule of which entries take part, and seeds outside a byte.
#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"
#include "cavefile/functions_random_gen.h"

namespace cavalith {
namespace {

class RandomFillTest : public CaveReaderTest {
 protected:
  void SetUp() override {
    CaveReaderTest::SetUp();
    game().GameInfo.Levels = 5;
    reader_->InitCave(3);
  }
  // Sets entry k of the random-fill table.
  void Entry(int k, ItemCode item, int32_t threshold) {
    state().RandomFillTable[k] = {item, threshold};
  }
  // Fills level 0 of cave 3 with the seed.
  void FillWithSeed(int32_t seed, int32_t level = 0) {
    state().RandSeed[level] = seed;
    reader_->RandomFillLevel(3, level);
  }
  // How many inner cells (rows 1..20, columns 1..38) of level 0 hold item.
  int InnerCount(ItemCode item, int32_t level = 0) const {
    int count = 0;
    for (int32_t row = 1; row <= 20; ++row) {
      for (int32_t column = 1; column <= 38; ++column) {
        count += game().CaveCells[3][level][row][column] == item;
      }
    }
    return count;
  }
};

TEST_F(RandomFillTest, SequenceFromZeroAndTen) {
  const struct {
    int32_t s1, s2;
  } expected[] = {{5, 29},    {147, 176}, {108, 195}, {205, 87},
                  {121, 234}, {110, 253}, {236, 145}, {52, 37}};
  int32_t s1 = 0;
  int32_t s2 = 10;
  for (int step = 0; step < 8; ++step) {
    NextRandom(&s1, &s2);
    EXPECT_EQ(s1, expected[step].s1) << step;
    EXPECT_EQ(s2, expected[step].s2) << step;
  }
}

TEST_F(RandomFillTest, StepsWithCarries) {
  // Worked by hand from the byte arithmetic.
  const struct {
    int32_t s1, s2, new_s1, new_s2;
  } cases[] = {
      {255, 255, 255, 147},  // carries out of the first, third and no other addition
      {1, 237, 247, 129},    // carry out of the first addition only
      {0, 238, 120, 1},      // carry out of the second addition feeds the third
      {0, 0, 0, 19},
  };
  for (const auto& c : cases) {
    int32_t s1 = c.s1;
    int32_t s2 = c.s2;
    NextRandom(&s1, &s2);
    EXPECT_EQ(s1, c.new_s1) << c.s1 << "," << c.s2;
    EXPECT_EQ(s2, c.new_s2) << c.s1 << "," << c.s2;
  }
}

TEST_F(RandomFillTest, FirstRowOfSeedTen) {
  Entry(0, Boulder, 60);
  Entry(1, Diamond, 8);
  FillWithSeed(10);
  // Values 5, 147, 108, 205, 121, 110, 236, 52, ...: column 0 is steel wall though 5 was
  // drawn for it, 52 gives a boulder, and 7 in column 10 passes both thresholds.
  EXPECT_EQ(Row(3, 0, 1).substr(0, 12), "W......r..d.");
  EXPECT_EQ(Row(3, 0, 0), std::string(40, 'W'));
  EXPECT_EQ(Row(3, 0, 21), std::string(40, 'W'));
  for (int32_t row = 0; row < CaveHeight; ++row) {
    EXPECT_EQ(Row(3, 0, row)[0], 'W');
    EXPECT_EQ(Row(3, 0, row)[39], 'W');
  }
  EXPECT_GT(InnerCount(Boulder), 0);
  EXPECT_GT(InnerCount(Diamond), 0);
  EXPECT_EQ(InnerCount(Boulder) + InnerCount(Diamond) + InnerCount(Dirt), 20 * 38);
}

TEST_F(RandomFillTest, EntriesThatTakePart) {
  // count = entries among the first four with a threshold of at most 255; the first count
  // entries are applied, whatever their own thresholds.
  const struct {
    const char* what;
    RandomFillEntry entries[5];
    int boulders, diamonds;  // inner cells; -1: most but not all
  } cases[] = {
      {"none in use", {{6, 300}, {7, 300}, {6, 300}, {6, 300}, {7, 255}}, 0, 0},
      {"an unused entry before a used one takes part",
       {{6, 300}, {7, 0}, {7, 300}, {7, 300}, {7, 300}},
       760,
       0},
      {"a used entry after the count does not",
       {{6, 300}, {7, 300}, {7, 300}, {7, 255}, {7, 300}},
       760,
       0},
      {"threshold 0 never changes a cell", {{6, 0}, {7, 300}, {7, 300}, {7, 300}, {7, 300}}, 0, 0},
      {"the fifth entry never takes part", {{6, 0}, {6, 0}, {6, 0}, {6, 0}, {7, 255}}, 0, 0},
      {"the last passing entry wins", {{6, 255}, {7, 255}, {6, 300}, {6, 300}, {6, 300}}, 0, -1},
  };
  for (const auto& c : cases) {
    reader_->InitCave(3);
    for (int k = 0; k < 5; ++k) state().RandomFillTable[k] = c.entries[k];
    FillWithSeed(10);
    const int boulders = InnerCount(Boulder);
    const int diamonds = InnerCount(Diamond);
    EXPECT_EQ(boulders, c.boulders) << c.what;
    if (c.diamonds >= 0) {
      EXPECT_EQ(diamonds, c.diamonds) << c.what;
    } else {
      EXPECT_GT(diamonds, 700) << c.what;
      EXPECT_LT(diamonds, 760) << c.what;  // cells of the value 255 stay dirt
    }
    EXPECT_EQ(boulders + diamonds + InnerCount(Dirt), 760) << c.what;
  }
}

TEST_F(RandomFillTest, ThresholdsCompareStrictly) {
  // Row 1 of seed 10 draws 5, 147, 108, 205, 121, 110, 236, 52 for columns 0..7.
  const struct {
    int32_t threshold;
    std::string row;
  } cases[] = {
      {148, "Www.ww.w"}, {147, "W.w.ww.w"}, {53, "W......w"}, {52, "W......."},
      {0, "W......."},   {255, "Wwwwwwww"}, {-5, "W......."},
  };
  for (const auto& c : cases) {
    Entry(0, Wall, c.threshold);
    FillWithSeed(10);
    EXPECT_EQ(Row(3, 0, 1).substr(0, 8), c.row) << c.threshold;
  }
}

TEST_F(RandomFillTest, InitialFillPlaysNoPart) {
  state().InitialFill = "WALL";
  FillWithSeed(0);
  EXPECT_EQ(InnerCount(Dirt), 760);
}

TEST_F(RandomFillTest, IntermissionFramesItsCornerAndTheSequenceRunsOn) {
  Entry(0, Boulder, 100);
  FillWithSeed(77);
  const std::vector<std::string> normal = Rows(3, 0);
  game().CaveTable[3].Intermission = true;
  FillWithSeed(77);
  const std::vector<std::string> corner = Rows(3, 0);
  for (int32_t row = 0; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      const bool inner = row >= 1 && row <= 10 && column >= 1 && column <= 18;
      EXPECT_EQ(corner[row][column], inner ? normal[row][column] : 'W') << row << "," << column;
    }
  }
}

TEST_F(RandomFillTest, EachLevelStartsFromItsOwnSeed) {
  Entry(0, Boulder, 100);
  state().RandSeed[0] = 5;
  state().RandSeed[1] = 6;
  state().RandSeed[2] = 5;
  for (int32_t level = 0; level < 3; ++level) reader_->RandomFillLevel(3, level);
  EXPECT_EQ(Rows(3, 0), Rows(3, 2));
  EXPECT_NE(Rows(3, 0), Rows(3, 1));
}

TEST_F(RandomFillTest, SeedsOutsideAByteUseTheirLowEightBits) {
  Entry(0, Boulder, 100);
  const struct {
    int32_t seed, same_as;
  } cases[] = {{266, 10}, {256, 0}, {-1, 255}, {-256, 0}, {2147483647, 255}, {-2147483647, 1}};
  for (const auto& c : cases) {
    FillWithSeed(c.same_as, 0);
    FillWithSeed(c.seed, 1);
    EXPECT_EQ(Rows(3, 1), Rows(3, 0)) << c.seed;
  }
}

}  // namespace
}  // namespace cavalith
