// The cave file.
#include "cavefile/cave_file.h"

#include "base/messages.h"
#include "base/run_names.h"
#include "cavefile/cave_properties.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/game_properties.h"
#include "cavefile/map_section.h"
#include "cavefile/objects_section.h"
#include "cavefile/random_fill.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

// Caves past the table's last read since then, for the cave numbers of the messages.
int32_t caves_dropped = 0;

// The number of the cave being read, counted in the file from 1 (caves past the 60th too).
int32_t CaveNumberInFile(int32_t cave) {
  if (cave != kScratchCave) {
    caves_dropped = 0;
    return cave + 1;
  }
  return MaxCaves + ++caves_dropped;
}

void FillWithSteelWall(int32_t cave, int32_t level) {
  FillCells(cave, level, ItemFromName("STEELWALL"), 0, CaveHeight - 1, 0, CaveWidth - 1);
}

}  // namespace

void FindTag(const TagSpellings& tag, int error_code) {
  std::string line;
  for (;;) {
    CaveFile.ReadLine(line);
    if (IsTag(line, tag)) return;
    if (CaveFile.AtEnd()) ReportError(error_code, kEndOfFile);
  }
}

void AssembleCave(int32_t cave) {
  const CaveReadStateRecord& state = CaveReadState;
  const int32_t levels = GameInfo.Levels;
  if (state.HasMapSection) {
    for (int32_t level = 0; level < levels; ++level) FillWithSteelWall(cave, level);
    ReadMapSection(cave);
  } else if (state.HasRandomFill) {
    for (int32_t level = 0; level < levels; ++level) RandomFillLevel(cave, level);
    ReadObjectsSection(cave);
  } else {
    const int32_t last_row = LastInnerRow(cave);
    const int32_t last_column = LastInnerColumn(cave);
    for (int32_t level = 0; level < levels; ++level) {
      FillWithSteelWall(cave, level);
      FillCells(cave, level, ItemFromName(state.InitialFill), 1, last_row, 1, last_column);
    }
    ReadObjectsSection(cave);
  }

  CaveRecord& record = CaveTable[cave];
  for (int32_t row = 0; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      const ItemCode item = CaveCells[cave][0][row][column];
      if (item == Amoeba) record.HasAmoeba = true;
      if (item == Slime) record.HasSlime = true;
    }
  }
}

bool ReadNextCave() {
  std::string line;
  for (;;) {
    CaveFile.ReadLine(line);
    if (IsTag(line, kGameEndTag)) {
      if (CavesRead == 0) ReportError(kErrorNoCaves, Quoted(line) + " comes before any cave");
      return false;
    }
    if (CaveFile.AtEnd()) ReportError(kErrorGameEndTagNotFound, kEndOfFile);
    if (IsTag(line, kCaveTag)) break;
  }
  // Caves after the 60th are read through like any other, into the scratch record, and dropped.
  const int32_t cave = CaveBeingRead();
  MessagePlace.Cave = CaveNumberInFile(cave);
  InitCave(cave);
  ReadCaveProperties();
  AssembleCave(cave);
  for (;;) {
    CaveFile.ReadLine(line);
    if (IsTag(line, kCaveEndTag)) break;
    if (CaveFile.AtEnd()) ReportError(kErrorCaveEndTagNotFound, kEndOfFile);
  }
  MessagePlace.Cave = 0;
  if (cave != kScratchCave) {
    ++CavesRead;
    std::string progress = " ";
    progress += std::to_string(CavesRead);
    ConsoleWrite(progress);
  }
  return true;
}

void ReadCaveFile() {
  if (!CaveFile.Open(InputFileName)) ReportError(kErrorInputFileNotFound);
  FindTag(kFileTag, kErrorFileTagNotFound);
  FindTag(kGameTag, kErrorGameTagNotFound);
  ReadGameProperties();
  ConsoleWrite("Processing BDCFF caves ");
  while (ReadNextCave()) {
  }
  FindTag(kFileEndTag, kErrorFileEndTagNotFound);
  CaveFile.Close();
  ConsoleWrite(".\n");
  const int32_t levels = Settings.ConvertAllLevels ? GameInfo.Levels : 1;
  LogWriteLine("BDCFF file " + InputFileName + " read. There are " + std::to_string(CavesRead) +
               " caves in " + std::to_string(levels) + " levels processed.");
}

}  // namespace cavalith
