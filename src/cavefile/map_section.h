// Map section: a cave drawn as text, one line per row and one character per cell.
#ifndef CAVALITH_CAVEFILE_MAP_SECTION_H_
#define CAVALITH_CAVEFILE_MAP_SECTION_H_

#include <cstdint>

namespace cavalith {

// Reads the map lines after "[map]" up to and including the map end tag and stores each
// character of rows 0..21, columns 0..39 into every level of the cave. Empty lines take no row.
// Warnings 1, 2 and 3; error 14.
void ReadMapSection(int32_t cave);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_MAP_SECTION_H_
