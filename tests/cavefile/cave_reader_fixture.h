// Shared fixture of the cave file reader's tests: cave text fed to the shared cave file, the
// console's warnings counted, and levels shown as rows of map characters.
#ifndef CAVALITH_TESTS_CAVEFILE_CAVE_READER_FIXTURE_H_
#define CAVALITH_TESTS_CAVEFILE_CAVE_READER_FIXTURE_H_

#include <string>
#include <vector>

#include "cavefile/cave_file.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "test_support.h"

namespace cavalith {

// The console lines of the warnings, as the user sees them.
inline const std::string kWarnUnknownColor = "Warning: Unknown color found! Gray2 inserted.\n";
inline const std::string kWarnTooWide = "Warning: Max. cave width of 40 exceeded!\n";
inline const std::string kWarnTooHigh = "Warning: Max. cave height of 22 exceeded!\n";
inline const std::string kWarnMapChar = "Warning: Unknown item in map! Empty Space inserted.\n";
inline const std::string kWarnObjectWord =
    "Warning: Unknown item in objects! Empty Space inserted.\n";

// Colours of the named colours used by the tests.
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kWhite = 0xFFFFFF;
inline constexpr Rgb kRed = 0x9B4D42;
inline constexpr Rgb kGreen = 0x78BF4E;
inline constexpr Rgb kBlue = 0x4B3DB7;
inline constexpr Rgb kYellow = 0xE9F582;
inline constexpr Rgb kBrown = 0x6B5500;
inline constexpr Rgb kLightRed = 0xD2887E;
inline constexpr Rgb kGray2 = 0x929292;

class CaveReaderTest : public CavalithTest {
 protected:
  // Makes text the rest of the cave file, as if the reader stood just before it.
  static void FeedCaveText(const std::string& text) { CaveFile.OpenText(text); }

  // The next line of the cave file: shows where a reader left the file.
  static std::string NextLine() {
    std::string line;
    CaveFile.ReadLine(line);
    return line;
  }

  // How often a whole console line occurs in the console output.
  int CountOf(const std::string& line) const {
    int count = 0;
    for (size_t at = console_.find(line); at != std::string::npos;
         at = console_.find(line, at + line.size())) {
      ++count;
    }
    return count;
  }

  // One row of a level as map characters ("PXHW .rdwMxQBasF" by item code, "?" otherwise).
  static std::string Row(int32_t cave, int32_t level, int32_t row) {
    static const char kChars[] = "PXHW .rdwMxQBasF";
    std::string text;
    for (int32_t column = 0; column < CaveWidth; ++column) {
      const ItemCode item = CaveCells[cave][level][row][column];
      text += (item >= 0 && item < 16) ? kChars[item] : '?';
    }
    return text;
  }

  // The whole level, row by row.
  static std::vector<std::string> Rows(int32_t cave, int32_t level) {
    std::vector<std::string> rows;
    for (int32_t row = 0; row < CaveHeight; ++row) rows.push_back(Row(cave, level, row));
    return rows;
  }

  // Every cell of every level below levels of the cave set to item.
  static void FillLevels(int32_t cave, int32_t levels, ItemCode item) {
    for (int32_t level = 0; level < levels; ++level) {
      FillCells(cave, level, item, 0, CaveHeight - 1, 0, CaveWidth - 1);
    }
  }
};

}  // namespace cavalith

#endif  // CAVALITH_TESTS_CAVEFILE_CAVE_READER_FIXTURE_H_
