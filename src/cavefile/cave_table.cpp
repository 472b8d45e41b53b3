// Cave table.
#include "cavefile/cave_table.h"

#include "cavefile/cave_reader.h"
#include "settings/color_names.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

constexpr int32_t kUnusedThreshold = 300;

}  // namespace

void CaveFileReader::InitCave(int32_t cave) {
  CaveRecord& record = game_->CaveTable[cave];
  CaveReadStateRecord& state = state_;
  const int32_t levels = Levels();
  record.CaveName.clear();
  record.Intermission = false;
  record.CaveDelay = -1;
  for (int32_t level = 0; level < levels; ++level) record.CaveTime[level] = -1;
  for (int32_t level = 0; level < levels; ++level) record.DiamondsRequired[level] = -1;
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
  // line, in the cave being read.
  MessagePlace place;
  place.Cave = cave_number_;
  if (settings_.DefaultColorSetLine > 0) {
    place.File = kPreferencesFileName;
    place.Line = settings_.DefaultColorSetLine;
  } else {
    place = Place();
  }
  for (int slot = 0; slot < kColorSlots; ++slot) {
    record.ColorSet[slot] = ColorFromName(settings_.DefaultColorSet[slot], sink_, place);
  }
  record.HasAmoeba = false;
  record.HasSlime = false;
}

void FillCells(LevelGrid& cells, ItemCode item, int32_t first_row, int32_t last_row,
               int32_t first_column, int32_t last_column) {
  for (int32_t row = first_row; row <= last_row; ++row) {
    for (int32_t column = first_column; column <= last_column; ++column) {
      cells[row][column] = item;
    }
  }
}

}  // namespace cavalith
