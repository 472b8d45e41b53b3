// Cave table: the fixed store of every cave's properties and cells, and the reading state of
// the cave being read.
#ifndef CAVALITH_CAVEFILE_CAVE_TABLE_H_
#define CAVALITH_CAVEFILE_CAVE_TABLE_H_

#include <cstdint>
#include <string>

#include "cavefile/element_vocabulary.h"
#include "settings/color_names.h"

namespace cavalith {

inline constexpr int32_t MaxCaves = 60;
inline constexpr int32_t MaxLevels = 5;
inline constexpr int32_t CaveWidth = 40;   // columns, 0 = left
inline constexpr int32_t CaveHeight = 22;  // rows, 0 = top

// Index of the spare record into which caves after the 60th are read and then dropped.
inline constexpr int32_t kScratchCave = MaxCaves;

// One level of one cave: rows of cells, each an ItemCode.
using LevelGrid = int32_t[CaveHeight][CaveWidth];

struct CaveRecord {
  std::string CaveName;
  std::string CaveRemark;
  std::string CaveDescription;
  bool Intermission = false;
  int32_t CaveDelay = 0;
  int32_t CaveTime[MaxLevels] = {};
  int32_t DiamondsRequired[MaxLevels] = {};
  int32_t DiamondValue = 0;
  int32_t BonusDiamondValue = 0;
  std::string SlimePermeability;
  int32_t AmoebaTime = 0;
  int32_t MagicWallTime = 0;
  Rgb ColorSet[kColorSlots] = {};
  bool HasAmoeba = false;
  bool HasSlime = false;
  std::string PictureFileName[MaxLevels];
};

// The caves in file order (plus the scratch record), and their cells [cave][level][row][column].
extern CaveRecord CaveTable[MaxCaves + 1];
extern LevelGrid CaveCells[MaxCaves + 1][MaxLevels];
// Caves stored so far; also the index of the cave being read.
extern int32_t CavesRead;

// The record that the cave being read goes into: CavesRead while the table has room, the
// scratch record once 60 caves are stored.
int32_t CaveBeingRead();

struct RandomFillEntry {
  ItemCode RandomFillItem = 0;
  int32_t RandomFillThreshold = 0;
};

inline constexpr int kRandomFillEntries = 10;

struct CaveReadStateRecord {
  std::string InitialFill;  // item word of an objects cave's inside
  bool HasRandomFill = false;
  RandomFillEntry RandomFillTable[kRandomFillEntries];
  int32_t RandSeed[MaxLevels] = {};  // kept from cave to cave
  bool HasMapSection = false;
};

extern CaveReadStateRecord CaveReadState;

// The last row and column of a cave's inner area, whose first row and column are 1: inside the
// one-cell frame of a normal cave, or of the 20 x 12 top left corner of an intermission.
inline int32_t LastInnerRow(int32_t cave) { return CaveTable[cave].Intermission ? 10 : 20; }
inline int32_t LastInnerColumn(int32_t cave) { return CaveTable[cave].Intermission ? 18 : 38; }

// Resets the record of a cave (0 .. MaxCaves - 1, or kScratchCave) and the reading state
// before the cave's properties are read. Converts the DefaultColorSet names anew, so an unknown
// name gives warning 0 once per cave.
void InitCave(int32_t cave);
// Stores item in one cell; the callers keep every argument in range.
inline void SetCell(int32_t cave, int32_t level, ItemCode item, int32_t row, int32_t column) {
  CaveCells[cave][level][row][column] = item;
}
// Stores item in every cell of a rectangle, both ends included; an empty range stores nothing.
void FillCells(int32_t cave, int32_t level, ItemCode item, int32_t first_row, int32_t last_row,
               int32_t first_column, int32_t last_column);

// Puts the whole table, the reading state and the cave file back to their program-start state.
void ResetCaveTable();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_TABLE_H_
