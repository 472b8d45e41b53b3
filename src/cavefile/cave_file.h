// The cave file: its tags, the loop over its caves and the building of each cave's cells.
#ifndef CAVALITH_CAVEFILE_CAVE_FILE_H_
#define CAVALITH_CAVEFILE_CAVE_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cavefile/cave_reader.h"

namespace cavalith {

// Reads lines of the cave file until one is the tag; error_code when the file ends first (a tag
// on a last line without a line end is still found).
void FindTag(const TagSpellings& tag, int error_code);

// Finds and reads the next cave: true when a cave was read, false at the game end tag.
// Errors 4, 10, 12 and those of the property and section readers.
bool ReadNextCave();

// Builds the cells of every level of a cave from its map, its random fill or its initial fill
// and objects, and sets HasAmoeba and HasSlime from level 0.
void AssembleCave(int32_t cave);

// Reads the whole cave file named InputFileName into GameInfo and the cave table, with the
// progress line on the console and the summary line in the log.
// Errors 4, 5, 7 to 10, 12 and those of the section readers.
void ReadCaveFile();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_FILE_H_
