// Map section.
#include "cavefile/map_section.h"

#include <string>

#include "base/messages.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/game_properties.h"

namespace cavalith {

namespace {

constexpr int kWarningTooWide = 1;
constexpr int kWarningTooHigh = 2;

}  // namespace

void ReadMapSection(int32_t cave) {
  int64_t row = 0;  // counts on past the grid, for warning 2
  std::string line;
  for (;;) {
    CaveFile.ReadLine(line);
    if (IsTag(line, kMapEndTag)) return;
    if (CaveFile.AtEnd()) ReportError(kErrorMapEndTagNotFound, kEndOfFile);
    if (row < CaveHeight) {
      // Only the first 40 characters of a row are cells; the rest is not even converted.
      const size_t cells = line.size() < static_cast<size_t>(CaveWidth) ? line.size() : CaveWidth;
      for (size_t column = 0; column < cells; ++column) {
        MessagePlace.Column = static_cast<int32_t>(column + 1);
        // Looked up once for all the levels; an unknown character is reported for each.
        ItemCode item = Space;
        if (!FindMapChar(line[column], item)) {
          for (int32_t level = 0; level < GameInfo.Levels; ++level) {
            item = ItemFromMapChar(line[column]);
          }
        }
        for (int32_t level = 0; level < GameInfo.Levels; ++level) {
          SetCell(cave, level, item, static_cast<int32_t>(row), static_cast<int32_t>(column));
        }
      }
    }
    if (line.size() > static_cast<size_t>(CaveWidth)) {
      ReportWarning(kWarningTooWide, "row " + std::to_string(row + 1) + " has " +
                                         std::to_string(line.size()) + " characters");
    }
    if (!line.empty()) ++row;
    if (row > CaveHeight) {
      ReportWarning(kWarningTooHigh, "row " + std::to_string(row) + " is past the 22 rows");
    }
  }
}

}  // namespace cavalith
