// The generated game that the picture benchmarks convert, and the helpers they share.
#ifndef CAVALITH_BENCH_BENCH_GAME_H_
#define CAVALITH_BENCH_BENCH_GAME_H_

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench_game {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

inline constexpr int kCaves = 60;
inline constexpr int kLevels = 5;

inline const char* const kColorNames[] = {
    "Black",  "White", "Red",      "Cyan",  "Purple", "Green",      "Blue",      "Yellow",
    "Orange", "Brown", "LightRed", "Gray1", "Gray2",  "LightGreen", "LightBlue", "Gray3"};

// A game of 60 map caves, each with its own colours and cells, amoeba and slime in some.
inline std::string GameText() {
  const std::string cell_chars = " .rdwMxqBaPXs..  .rd";
  std::ostringstream text;
  text << "[BDCFF]\n[game]\nName=Benchmark\nLevels=" << kLevels << "\nCaves=" << kCaves << "\n\n";
  unsigned state = 12345;
  for (int cave = 0; cave < kCaves; ++cave) {
    text << "[cave]\nName=Cave " << cave + 1 << "\nColors=";
    for (int slot = 0; slot < 5; ++slot) {
      text << (slot ? " " : "") << kColorNames[(cave * 3 + slot * 5) % 16];
    }
    text << "\n[map]\n";
    for (int row = 0; row < 22; ++row) {
      std::string line(40, 'W');
      for (int column = 1; row > 0 && row < 21 && column < 39; ++column) {
        state = state * 1103515245u + 12345u;
        line[column] = cell_chars[(state >> 16) % cell_chars.size()];
      }
      text << line << "\n";
    }
    text << "[/map]\n[/cave]\n";
  }
  text << "[/game]\n[/BDCFF]\n";
  return text.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder holding the run's input files: the game, the item graphics and preferences
// that draw every level and make no page, with the extra lines given.
inline fs::path FreshInputs(const fs::path& root, const std::string& name, const std::string& game,
                            const std::string& graphics, const std::string& more_preferences = "") {
  fs::path dir = root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteText(dir / "game.bd", game);
  WriteText(dir / "graphics_original.txt", graphics);
  WriteText(dir / "preferences.txt", "ConvertAllLevels=on\nMakeHTML=off\n" + more_preferences);
  return dir;
}

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench_game

#endif  // CAVALITH_BENCH_BENCH_GAME_H_
