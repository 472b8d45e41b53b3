// Cave table.
#include "cavefile/cave_table.h"

#include <cstring>

#include "base/messages.h"
#include "cavefile/cave_reader.h"
#include "cavefile/game_info.h"
#include "settings/preferences.h"

namespace cavalith {

CaveRecord CaveTable[MaxCaves + 1];
LevelGrid CaveCells[MaxCaves + 1][MaxLevels];
int32_t CavesRead = 0;
CaveReadStateRecord CaveReadState;

namespace {

constexpr int32_t kUnusedThreshold = 300;

}  // namespace

int32_t CaveBeingRead() { return CavesRead < MaxCaves ? CavesRead : kScratchCave; }

void InitCave(int32_t cave) {
  CaveRecord& record = CaveTable[cave];
  CaveReadStateRecord& state = CaveReadState;
  record.CaveName.clear();
  record.Intermission = false;
  record.CaveDelay = -1;
  for (int32_t level = 0; level < GameInfo.Levels; ++level) record.CaveTime[level] = -1;
  for (int32_t level = 0; level < GameInfo.Levels; ++level) record.DiamondsRequired[level] = -1;
  record.DiamondValue = -1;
  record.BonusDiamondValue = -1;
  record.SlimePermeability.clear();
  record.AmoebaTime = -1;
  record.MagicWallTime = -1;
  record.CaveRemark.clear();
  record.CaveDescription.clear();
  state.InitialFill = "DIRT";
  state.HasRandomFill = false;
  for (RandomFillEntry& entry : state.RandomFillTable) {
    entry.RandomFillItem = 0;
    entry.RandomFillThreshold = kUnusedThreshold;
  }
  // An unknown name of DefaultColorSet is a fault of the preferences: its warning names their
  // line, in whatever file is being read.
  const bool from_file = Settings.DefaultColorSetLine > 0;
  const MessagePlaceRecord place = from_file ? MessagePlace : MessagePlaceRecord();
  if (from_file) {
    MessagePlace.File = kPreferencesFileName;
    HoldLine(Settings.DefaultColorSetLine);
  }
  for (int slot = 0; slot < kColorSlots; ++slot) {
    record.ColorSet[slot] = ColorFromName(Settings.DefaultColorSet[slot]);
  }
  if (from_file) MessagePlace = place;
  record.HasAmoeba = false;
  record.HasSlime = false;
}

void FillCells(int32_t cave, int32_t level, ItemCode item, int32_t first_row, int32_t last_row,
               int32_t first_column, int32_t last_column) {
  for (int32_t row = first_row; row <= last_row; ++row) {
    for (int32_t column = first_column; column <= last_column; ++column) {
      SetCell(cave, level, item, row, column);
    }
  }
}

void ResetCaveTable() {
  for (CaveRecord& record : CaveTable) record = CaveRecord();
  std::memset(CaveCells, 0, sizeof(CaveCells));
  CavesRead = 0;
  CaveReadState = CaveReadStateRecord();
  CaveFile.Close();
}

}  // namespace cavalith
