// The cave file.
#include "cavefile/cave_file.h"

namespace cavalith {

LineReader CaveFile;

void ReadCaveFile() {}

}  // namespace cavalith
