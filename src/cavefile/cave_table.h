// Cave table: the fixed store of every cave's properties and cells, the game that holds it, and
// the reading state of the cave being read.
#ifndef CAVALITH_CAVEFILE_CAVE_TABLE_H_
#define CAVALITH_CAVEFILE_CAVE_TABLE_H_

#include <cstdint>
#include <string>

#include "cavefile/element_vocabulary.h"
#include "cavefile/game_info.h"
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
};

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

// A whole game as the cave file gives it: its record, its caves in file order (plus the scratch
// record), their cells [cave][level][row][column], and the caves stored. About a megabyte: kept
// on the heap (see ReadCaveFile).
struct Game {
  GameInfoRecord GameInfo;
  CaveRecord CaveTable[MaxCaves + 1];
  LevelGrid CaveCells[MaxCaves + 1][MaxLevels] = {};
  int32_t CavesRead = 0;  // caves stored; also the index of the cave being read
};

// The last row and column of a cave's inner area, whose first row and column are 1: inside the
// one-cell frame of a normal cave, or of the 20 x 12 top left corner of an intermission.
inline int32_t LastInnerRow(const CaveRecord& cave) { return cave.Intermission ? 10 : 20; }
inline int32_t LastInnerColumn(const CaveRecord& cave) { return cave.Intermission ? 18 : 38; }

// Stores item in every cell of a rectangle of a level, both ends included; an empty range stores
// nothing.
void FillCells(LevelGrid& cells, ItemCode item, int32_t first_row, int32_t last_row,
               int32_t first_column, int32_t last_column);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_TABLE_H_
