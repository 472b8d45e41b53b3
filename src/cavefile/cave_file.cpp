// The cave file: its tags, the loop over its caves and the building of each cave's cells.
#include <new>

#include "cavefile/cave_reader.h"
#include "cavefile/element_vocabulary.h"

namespace cavalith {

namespace {

void FillWithSteelWall(LevelGrid& cells) {
  FillCells(cells, SteelWall, 0, CaveHeight - 1, 0, CaveWidth - 1);
}

}  // namespace

void CaveFileReader::FindTag(const TagSpellings& tag, ErrorCode error_code) {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, tag)) return;
    if (file_.AtEnd()) RaiseHere(error_code, kEndOfFile);
  }
}

void CaveFileReader::AssembleCave(int32_t cave) {
  const CaveReadStateRecord& state = state_;
  const int32_t levels = Levels();
  CaveRecord& record = game_->CaveTable[cave];
  LevelGrid* const cells = game_->CaveCells[cave];
  if (state.HasMapSection) {
    for (int32_t level = 0; level < levels; ++level) FillWithSteelWall(cells[level]);
    ReadMapSection(cave);
  } else if (state.HasRandomFill) {
    for (int32_t level = 0; level < levels; ++level) RandomFillLevel(cave, level);
    ReadObjectsSection(cave);
  } else {
    const int32_t last_row = LastInnerRow(record);
    const int32_t last_column = LastInnerColumn(record);
    for (int32_t level = 0; level < levels; ++level) {
      FillWithSteelWall(cells[level]);
      FillCells(cells[level], ItemFromName(state.InitialFill), 1, last_row, 1, last_column);
    }
    ReadObjectsSection(cave);
  }

  for (int32_t row = 0; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      const ItemCode item = cells[0][row][column];
      if (item == Amoeba) record.HasAmoeba = true;
      if (item == Slime) record.HasSlime = true;
    }
  }
}

bool CaveFileReader::ReadNextCave() {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kGameEndTag)) {
      if (game_->CavesRead == 0) {
        RaiseHere(ErrorCode::kNoCaves, Quoted(line) + " comes before any cave");
      }
      return false;
    }
    if (file_.AtEnd()) RaiseHere(ErrorCode::kGameEndTagNotFound, kEndOfFile);
    if (IsTag(line, kCaveTag)) break;
  }
  // Caves after the 60th are read through like any other, into the scratch record, and dropped.
  const int32_t cave = CaveBeingRead();
  cave_number_ = CaveNumberInFile(cave);
  InitCave(cave);
  ReadCaveProperties();
  AssembleCave(cave);
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kCaveEndTag)) break;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kCaveEndTagNotFound, kEndOfFile);
  }
  cave_number_ = 0;
  if (cave != kScratchCave) {
    ++game_->CavesRead;
    std::string progress = " ";
    progress += std::to_string(game_->CavesRead);
    sink_.Progress(progress);
  }
  return true;
}

void CaveFileReader::ReadWholeFile() {
  try {
    ReadSections();
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(Place());  // at the line that would not fit
  }
}

void CaveFileReader::ReadSections() {
  FindTag(kFileTag, ErrorCode::kFileTagNotFound);
  FindTag(kGameTag, ErrorCode::kGameTagNotFound);
  ReadGameProperties();
  sink_.Progress("Processing BDCFF caves ");
  while (ReadNextCave()) {
  }
  FindTag(kFileEndTag, ErrorCode::kFileEndTagNotFound);
  file_.Close();
  sink_.Progress(".\n");
}

std::unique_ptr<Game> CaveFileReader::ReadCaveFile(const std::string& name) {
  if (!file_.Open(name)) {
    Raise(file_.Utf16Mark().empty() ? ErrorCode::kInputFileNotFound : ErrorCode::kUtf16TextFile,
          FileFaultPlace(name, file_.Failure()));
  }
  ReadWholeFile();
  const int32_t levels = settings_.ConvertAllLevels ? game_->GameInfo.Levels : 1;
  sink_.LogLine("BDCFF file " + name + " read. There are " + std::to_string(game_->CavesRead) +
                " caves in " + std::to_string(levels) + " levels processed.");
  return std::move(game_);
}

std::unique_ptr<Game> CaveFileReader::ReadCaveText(std::string text, const std::string& name) {
  file_.OpenText(std::move(text), name);
  ReadWholeFile();
  return std::move(game_);
}

}  // namespace cavalith
