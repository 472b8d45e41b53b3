// Cave table.
#include "cavefile/cave_table.h"

namespace cavalith {

// Stores row by row with the bounds as given, so rows must lie in 0..21 and columns in 0..39.
void FillCells(LevelGrid& cells, ItemCode item, int32_t first_row, int32_t last_row,
               int32_t first_column, int32_t last_column) {
  for (int32_t row = first_row; row <= last_row; ++row) {
    for (int32_t column = first_column; column <= last_column; ++column) {
      cells[row][column] = item;
    }
  }
}

}  // namespace cavalith
