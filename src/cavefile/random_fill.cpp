// Random fill.
#include "cavefile/random_fill.h"

#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/functions_random_gen.h"

namespace cavalith {

int32_t RandSeed1 = 0;
int32_t RandSeed2 = 0;

namespace {

constexpr int32_t kUsedThresholdLimit = 255;
constexpr int kTakingPartEntries = 4;

}  // namespace

void RandomFillLevel(int32_t cave, int32_t level) {
  const CaveReadStateRecord& state = CaveReadState;
  int count = 0;
  for (int k = 0; k < kTakingPartEntries; ++k) {
    if (state.RandomFillTable[k].RandomFillThreshold <= kUsedThresholdLimit) ++count;
  }
  const ItemCode steel_wall = ItemFromName("STEELWALL");
  const ItemCode dirt = ItemFromName("DIRT");
  const int32_t last_inner_row = LastInnerRow(cave);
  const int32_t last_inner_column = LastInnerColumn(cave);

  RandSeed1 = 0;
  // A seed outside 0..255 would break the generator's byte state: only its low byte is used.
  RandSeed2 = state.RandSeed[level] & 0xFF;
  for (int32_t column = 0; column < CaveWidth; ++column)
    SetCell(cave, level, steel_wall, 0, column);
  for (int32_t row = 1; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      ItemCode item = dirt;
      NextRandom(&RandSeed1, &RandSeed2);
      for (int k = 0; k < count; ++k) {
        if (RandSeed1 < state.RandomFillTable[k].RandomFillThreshold) {
          item = state.RandomFillTable[k].RandomFillItem;
        }
      }
      const bool inner = row <= last_inner_row && column >= 1 && column <= last_inner_column;
      SetCell(cave, level, inner ? item : steel_wall, row, column);
    }
  }
}

void ResetRandomFill() {
  RandSeed1 = 0;
  RandSeed2 = 0;
}

}  // namespace cavalith
