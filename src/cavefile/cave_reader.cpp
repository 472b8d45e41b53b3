// The cave file's reader.
#include "cavefile/cave_reader.h"

namespace cavalith {

LineReader CaveFile;

bool IsTag(const std::string& line, const TagSpellings& tag) {
  for (std::string_view spelling : tag.spelling) {
    if (line == spelling) return true;
  }
  return false;
}

}  // namespace cavalith
