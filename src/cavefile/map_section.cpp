// Map section: a cave drawn as text, one line per row and one character per cell.
#include <string>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"

namespace cavalith {

void CaveFileReader::ReadMapSection(int32_t cave) {
  const int32_t levels = Levels();
  LevelGrid* const cells = game_->CaveCells[cave];
  int64_t row = 0;  // counts on past the grid, for warning 2
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kMapEndTag)) return;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kMapEndTagNotFound, kEndOfFile);
    if (row < CaveHeight) {
      // Only the first 40 characters of a row are cells; the rest is not even converted.
      const size_t length = line.size() < static_cast<size_t>(CaveWidth) ? line.size() : CaveWidth;
      for (size_t column = 0; column < length; ++column) {
        // Looked up once for all the levels; an unknown character is reported for each.
        ItemCode item = Space;
        if (!FindMapChar(line[column], item)) {
          for (int32_t level = 0; level < levels; ++level) {
            item = ItemFromMapChar(line[column], static_cast<int32_t>(column + 1));
          }
        }
        for (int32_t level = 0; level < levels; ++level) cells[level][row][column] = item;
      }
    }
    if (line.size() > static_cast<size_t>(CaveWidth)) {
      sink_.ReportWarning(WarningCode::kCaveTooWide, Place(), "row " + std::to_string(row + 1) + " has " +
                                         std::to_string(line.size()) + " characters");
    }
    if (!line.empty()) ++row;
    if (row > CaveHeight) {
      sink_.ReportWarning(WarningCode::kCaveTooHigh, Place(), "row " + std::to_string(row) + " is past the 22 rows");
    }
  }
}

}  // namespace cavalith
