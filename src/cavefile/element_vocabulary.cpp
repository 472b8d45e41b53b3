// Element vocabulary.
#include "cavefile/element_vocabulary.h"

namespace cavalith {

ItemCode ItemFromName(const std::string&) { return Space; }

ItemCode ItemFromMapChar(char) { return Space; }

}  // namespace cavalith
