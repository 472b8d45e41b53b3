// Random fill: the levels of a cave that gives "RandomFill=", generated cell by cell from the
// cave generator's sequence and the cave's thresholds.
#ifndef CAVALITH_CAVEFILE_RANDOM_FILL_H_
#define CAVALITH_CAVEFILE_RANDOM_FILL_H_

#include <cstdint>

namespace cavalith {

// The generator's state while a level is filled; always 0..255.
extern int32_t RandSeed1;
extern int32_t RandSeed2;

// Writes all 22 x 40 cells of one level of one cave: a steel-wall frame around the cave's
// inner area (smaller for an intermission) and, inside it, Dirt or one of the first random-fill
// items, by one step of the sequence per cell of rows 1..21. The sequence starts from 0 and the
// low 8 bits of the level's RandSeed.
void RandomFillLevel(int32_t cave, int32_t level);

// Puts the generator's state back to its program-start state.
void ResetRandomFill();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_RANDOM_FILL_H_
