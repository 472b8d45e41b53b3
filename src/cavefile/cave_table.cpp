// Cave table.
#include "cavefile/cave_table.h"

namespace cavalith {

CaveRecord CaveTable[MaxCaves + 1];
LevelGrid CaveCells[MaxCaves + 1][MaxLevels];
int32_t CavesRead = 0;
CaveReadStateRecord CaveReadState;

void InitCave(int32_t) {}

void SetCell(int32_t cave, int32_t level, ItemCode item, int32_t row, int32_t column) {
  CaveCells[cave][level][row][column] = item;
}

void FillCells(int32_t, int32_t, ItemCode, int32_t, int32_t, int32_t, int32_t) {}

void ResetCaveTable() {}

}  // namespace cavalith
