// The cave file: its tags, the loop over its caves and the building of each cave's cells.
#ifndef CAVALITH_CAVEFILE_CAVE_FILE_H_
#define CAVALITH_CAVEFILE_CAVE_FILE_H_

#include "driver/text_files.h"

namespace cavalith {

// The open cave file, read forward by every section reader in turn.
extern LineReader CaveFile;

// Reads the whole cave file named InputFileName into GameInfo and the cave table.
// Errors 4, 5, 7 to 10, 12 and those of the section readers.
void ReadCaveFile();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_FILE_H_
