// Random fill: the levels of a cave that gives "RandomFill=", generated cell by cell from the
// cave generator's sequence and the cave's thresholds.
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/functions_random_gen.h"

namespace cavalith {

namespace {

constexpr int32_t kUsedThresholdLimit = 255;
constexpr int kTakingPartEntries = 4;

}  // namespace

void CaveFileReader::RandomFillLevel(int32_t cave, int32_t level) {
  const CaveReadStateRecord& state = state_;
  const CaveRecord& record = game_->CaveTable[cave];
  LevelGrid& cells = game_->CaveCells[cave][level];
  int count = 0;
  for (int k = 0; k < kTakingPartEntries; ++k) {
    if (state.RandomFillTable[k].RandomFillThreshold <= kUsedThresholdLimit) ++count;
  }
  const int32_t last_inner_row = LastInnerRow(record);
  const int32_t last_inner_column = LastInnerColumn(record);

  // The generator's state while the level is filled; always 0..255.
  int32_t RandSeed1 = 0;
  // A seed outside 0..255 would break the generator's byte state: only its low byte is used.
  int32_t RandSeed2 = state.RandSeed[level] & 0xFF;
  for (int32_t column = 0; column < CaveWidth; ++column) cells[0][column] = SteelWall;
  for (int32_t row = 1; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      ItemCode item = Dirt;
      NextRandom(&RandSeed1, &RandSeed2);
      for (int k = 0; k < count; ++k) {
        if (RandSeed1 < state.RandomFillTable[k].RandomFillThreshold) {
          item = state.RandomFillTable[k].RandomFillItem;
        }
      }
      const bool inner = row <= last_inner_row && column >= 1 && column <= last_inner_column;
      cells[row][column] = inner ? item : SteelWall;
    }
  }
}

}  // namespace cavalith
