// The names of the run.
#include "base/run_names.h"

namespace cavalith {

std::string InputFileName;
std::string BaseName;

}  // namespace cavalith
