// The tags of the cave file.
#include "cavefile/cave_tags.h"

namespace cavalith {

bool IsTag(const std::string& line, const TagSpellings& tag) {
  for (std::string_view spelling : tag.spelling) {
    if (line == spelling) return true;
  }
  return false;
}

}  // namespace cavalith
