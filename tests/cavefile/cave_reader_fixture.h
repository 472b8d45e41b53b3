// Shared fixture of the cave file reader's tests: a reader on the fixture's settings and sink,
// cave text fed to it, the console's warnings counted, and levels shown as rows of map
// characters.
#ifndef CAVALITH_TESTS_CAVEFILE_CAVE_READER_FIXTURE_H_
#define CAVALITH_TESTS_CAVEFILE_CAVE_READER_FIXTURE_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "settings/preferences.h"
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

// One row of a level as map characters ("PXHW .rdwMxQBasF" by item code, "?" otherwise).
inline std::string RowOf(const Game& game, int32_t cave, int32_t level, int32_t row) {
  static const char kChars[] = "PXHW .rdwMxQBasF";
  std::string text;
  for (int32_t column = 0; column < CaveWidth; ++column) {
    const ItemCode item = game.CaveCells[cave][level][row][column];
    text += (item >= 0 && item < 16) ? kChars[item] : '?';
  }
  return text;
}

// The whole level, row by row.
inline std::vector<std::string> RowsOf(const Game& game, int32_t cave, int32_t level) {
  std::vector<std::string> rows;
  for (int32_t row = 0; row < CaveHeight; ++row) rows.push_back(RowOf(game, cave, level, row));
  return rows;
}

class CaveReaderTest : public CavalithTest {
 protected:
  CaveReaderTest() { NewReader(); }

  void TearDown() override {
    report_.CloseLog();  // before the scratch folder, which holds the log, is removed
    CavalithTest::TearDown();
  }

  // Starts again with a reader that has read nothing: a new game, a new reading state, no
  // file. The settings stay what the test made them.
  void NewReader() {
    read_game_.reset();
    reader_.emplace(settings_, report_);
  }

  // Makes text the rest of the cave file, as if the reader stood just before it.
  void FeedCaveText(const std::string& text) { reader_->OpenText(text); }

  // The next line of the cave file: shows where a reader left the file.
  std::string NextLine() {
    std::string line;
    reader_->file().ReadLine(line);
    return line;
  }

  // Runs a step of the reader and returns the number of the error it raises, or -1. A raised
  // error is reported on the fixture's sink as the run reports it.
  int ErrorOfStep(const std::function<void()>& step) {
    try {
      step();
    } catch (const Fault& fault) {
      report_.ReportError(fault);
      return Number(fault.Code);
    }
    return -1;
  }

  // The game read: the one a whole-file read handed over, else the reader's.
  Game& game() { return read_game_ ? *read_game_ : reader_->game(); }
  const Game& game() const { return read_game_ ? *read_game_ : reader_->game(); }
  CaveReadStateRecord& state() { return reader_->state(); }

  // How often a whole console line occurs in the console output.
  int CountOf(const std::string& line) const {
    const std::string& console = ConsoleText();
    int count = 0;
    for (size_t at = console.find(line); at != std::string::npos;
         at = console.find(line, at + line.size())) {
      ++count;
    }
    return count;
  }

  std::string Row(int32_t cave, int32_t level, int32_t row) const {
    return RowOf(game(), cave, level, row);
  }
  std::vector<std::string> Rows(int32_t cave, int32_t level) const {
    return RowsOf(game(), cave, level);
  }

  // Every cell of every level below levels of the cave set to item.
  void FillLevels(int32_t cave, int32_t levels, ItemCode item) {
    for (int32_t level = 0; level < levels; ++level) {
      FillCells(game().CaveCells[cave][level], item, 0, CaveHeight - 1, 0, CaveWidth - 1);
    }
  }

  SettingsRecord settings_;               // the run's settings, which the reader reads
  std::optional<CaveFileReader> reader_;  // on settings_ and report_
  std::unique_ptr<Game> read_game_;       // what a whole-file read handed over
};

}  // namespace cavalith

#endif  // CAVALITH_TESTS_CAVEFILE_CAVE_READER_FIXTURE_H_
