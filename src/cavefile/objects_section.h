// Objects section: a cave drawn by commands (points, lines, rectangles, rasters and Add=).
#ifndef CAVALITH_CAVEFILE_OBJECTS_SECTION_H_
#define CAVALITH_CAVEFILE_OBJECTS_SECTION_H_

#include <cstdint>

namespace cavalith {

// Reads the command lines after "[objects]" up to and including the objects end tag and draws
// each command into every level of the cave. Cells outside the 40 x 22 grid are skipped without
// a word. Warning 4; errors 18 to 22.
void ReadObjectsSection(int32_t cave);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_OBJECTS_SECTION_H_
