// The names of the run: the cave file's, and the stem every output file is named from.
#ifndef CAVALITH_BASE_RUN_NAMES_H_
#define CAVALITH_BASE_RUN_NAMES_H_

#include <string>

namespace cavalith {

// The cave file's name as the user gave it, and its stem up to the first "." of its file-name
// part after the dots that may begin it (folder part kept whole), from which every output file
// is named. The run sequence sets both; the stages read them.
extern std::string InputFileName;
extern std::string BaseName;

}  // namespace cavalith

#endif  // CAVALITH_BASE_RUN_NAMES_H_
