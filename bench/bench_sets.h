// The sets of games that the PNG benchmark measures: the benchmark game, the example game with
// every level, the example game with a wide border, and generated games of several shapes (caves
// of random fill, of drawn objects, of maps, and of all three).
#ifndef CAVALITH_BENCH_BENCH_SETS_H_
#define CAVALITH_BENCH_BENCH_SETS_H_

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "bench_game.h"

namespace bench_sets {

inline constexpr int kGeneratedGames = 120;

// One game file of a set, by its name in the set's folder.
struct GameFile {
  std::string name;
  std::string text;
};

// A set: its name, its games, and the preference lines it adds to the benchmark's.
struct Set {
  std::string name;
  std::vector<GameFile> games;
  std::string preferences;
};

// A small generator of numbers, the same on every system.
class Numbers {
 public:
  explicit Numbers(unsigned seed) : state_(seed) {}
  unsigned Below(unsigned n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % n;
  }

 private:
  unsigned state_;
};

inline const char* const kFillElements[] = {"BOULDER", "SPACE",    "DIAMOND", "WALL",     "DIRT",
                                            "AMOEBA",  "FIREFLYl", "SLIME",   "MAGICWALL"};
inline const char* const kObjectElements[] = {"WALL",      "STEELWALL", "SPACE",  "DIAMOND",
                                              "BOULDER",   "DIRT",      "AMOEBA", "BUTTERFLYd",
                                              "MAGICWALL", "FIREFLYl"};

inline void Colors(Numbers& n, std::ostringstream& text) {
  text << "Colors=";
  const int slots = 3 + static_cast<int>(n.Below(3));
  for (int slot = 0; slot < slots; ++slot) {
    text << (slot ? " " : "") << bench_game::kColorNames[n.Below(16)];
  }
  text << "\n";
}

// A cave of random fill: one to four elements at random shares, a seed for each level, and a few
// walls across the field.
inline void RandomFillCave(Numbers& n, int levels, std::ostringstream& text) {
  text << "RandSeed=";
  for (int level = 0; level < levels; ++level) text << (level ? " " : "") << n.Below(256);
  text << "\nRandomFill=";
  const int elements = 1 + static_cast<int>(n.Below(4));
  for (int e = 0; e < elements; ++e) {
    text << (e ? " " : "") << kFillElements[n.Below(9)] << " " << 5 + n.Below(60);
  }
  text << "\n";
  if (n.Below(3) == 0) text << "InitialFill=" << (n.Below(2) ? "SPACE" : "DIRT") << "\n";
  text << "[objects]\n";
  for (int line = static_cast<int>(n.Below(4)); line > 0; --line) {
    const unsigned x = 1 + n.Below(30), y = 1 + n.Below(20);
    text << "Line=" << x << " " << y << " " << x + n.Below(9) << " " << y << " WALL\n";
  }
  text << "Point=" << 1 + n.Below(38) << " " << 1 + n.Below(20) << " INBOX\n[/objects]\n";
}

// A cave drawn of objects: rectangles, filled rectangles, lines, rasters and points on a plain
// floor.
inline void ObjectCave(Numbers& n, std::ostringstream& text) {
  text << "InitialFill=" << (n.Below(2) ? "DIRT" : "SPACE") << "\n[objects]\n";
  for (int object = 4 + static_cast<int>(n.Below(14)); object > 0; --object) {
    const unsigned x = 1 + n.Below(30), y = 1 + n.Below(16);
    const unsigned w = 1 + n.Below(38 - x), h = 1 + n.Below(20 - y);
    const char* element = kObjectElements[n.Below(10)];
    switch (n.Below(5)) {
      case 0:
        text << "Rectangle=" << x << " " << y << " " << x + w << " " << y + h << " " << element;
        break;
      case 1:
        text << "FillRect=" << x << " " << y << " " << x + w << " " << y + h << " " << element;
        break;
      case 2:
        // Across, or down at 45 degrees as far as the cave allows.
        if (n.Below(2) == 0) {
          text << "Line=" << x << " " << y << " " << x + w << " " << y << " " << element;
        } else {
          const unsigned d = std::min(w, 20 - y);
          text << "Line=" << x << " " << y << " " << x + d << " " << y + d << " " << element;
        }
        break;
      case 3:
        text << "Raster=" << x << " " << y << " " << 1 + w / 3 << " " << 1 + h / 3 << " "
             << 1 + n.Below(3) << " " << 1 + n.Below(3) << " " << element;
        break;
      default: text << "Point=" << x << " " << y << " " << element; break;
    }
    text << "\n";
  }
  text << "Point=" << 1 + n.Below(38) << " " << 1 + n.Below(20) << " INBOX\n[/objects]\n";
}

// A map cave: rooms of wall with their own fill, on a floor of scattered cells.
inline void MapCave(Numbers& n, std::ostringstream& text) {
  const std::string floor_cells[] = {" .", "..r", ".d ", "rrd. ", "...."};
  const std::string& floor = floor_cells[n.Below(5)];
  std::vector<std::string> rows(22, std::string(40, 'W'));
  for (int row = 1; row < 21; ++row) {
    for (int column = 1; column < 39; ++column) rows[row][column] = floor[n.Below(floor.size())];
  }
  for (int room = static_cast<int>(n.Below(6)); room > 0; --room) {
    const int x = 1 + static_cast<int>(n.Below(30)), y = 1 + static_cast<int>(n.Below(14));
    const int w = 3 + static_cast<int>(n.Below(8)), h = 3 + static_cast<int>(n.Below(6));
    const char fill = " dr."[n.Below(4)];
    for (int row = y; row < y + h && row < 21; ++row) {
      for (int column = x; column < x + w && column < 39; ++column) {
        const bool edge = row == y || row == y + h - 1 || column == x || column == x + w - 1;
        rows[row][column] = edge ? 'w' : fill;
      }
    }
  }
  rows[1 + n.Below(20)][1 + n.Below(38)] = 'P';
  rows[1 + n.Below(20)][1 + n.Below(38)] = 'X';
  text << "[map]\n";
  for (const std::string& row : rows) text << row << "\n";
  text << "[/map]\n";
}

// Generated game number game: its shape (random fill, objects, maps, or the three in turn) from
// game % 4, one to three caves, one level or two.
inline std::string GeneratedGame(int game) {
  Numbers n(977u * static_cast<unsigned>(game) + 31u);
  const int caves = 1 + game % 3, levels = 1 + (game / 4) % 2;
  std::ostringstream text;
  text << "[BDCFF]\n[game]\nName=Generated " << game + 1 << "\nLevels=" << levels
       << "\nCaves=" << caves << "\n\n";
  for (int cave = 0; cave < caves; ++cave) {
    text << "[cave]\nName=Cave " << cave + 1 << "\n";
    Colors(n, text);
    const int shape = game % 4 == 3 ? cave % 3 : game % 4;
    if (shape == 0) RandomFillCave(n, levels, text);
    if (shape == 1) ObjectCave(n, text);
    if (shape == 2) MapCave(n, text);
    text << "[/cave]\n";
  }
  text << "[/game]\n[/BDCFF]\n";
  return text.str();
}

// The sets, the example game's text given.
inline std::vector<Set> Sets(const std::string& example) {
  std::vector<Set> sets;
  sets.push_back(
      {"benchmark game (60 caves, 5 levels)", {{"game.bd", bench_game::GameText()}}, ""});
  sets.push_back({"example game, all levels", {{"game.bd", example}}, ""});
  Set generated{"generated games", {}, ""};
  for (int game = 0; game < kGeneratedGames; ++game) {
    generated.games.push_back({"game" + std::to_string(game + 1) + ".bd", GeneratedGame(game)});
  }
  sets.push_back(std::move(generated));
  sets.push_back({"example game, BorderWidth=300", {{"game.bd", example}}, "BorderWidth=300\n"});
  return sets;
}

}  // namespace bench_sets

#endif  // CAVALITH_BENCH_BENCH_SETS_H_
