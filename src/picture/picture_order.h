// The picture order: which caves and levels of the table get a picture, and in what order.
#ifndef CAVALITH_PICTURE_PICTURE_ORDER_H_
#define CAVALITH_PICTURE_PICTURE_ORDER_H_

#include <cstdint>
#include <vector>

namespace cavalith {

// One level of one cave, both from 0.
struct CaveLevel {
  int32_t Cave = 0;
  int32_t Level = 0;
};

// How the listed levels follow each other.
enum class LevelOrder {
  kCavesFirst,   // the levels of a cave one after the other, cave by cave
  kLevelsFirst,  // the caves of a level one after the other, level by level
};

// The caves of the cave file that the table holds: Caves, held to MaxCaves.
int32_t PicturedCaves();

// The levels that get a picture, in order: every cave of the table (PicturedCaves), at its first
// level, or at each of its levels up to Levels (held to MaxLevels) when ConvertAllLevels is on.
// The page lists the same levels, in the order of its LevelMode.
std::vector<CaveLevel> PicturedLevels(LevelOrder order);

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_PICTURE_ORDER_H_
