// The cave file's reader and its tags, shared by the loop over the caves and every section
// reader.
#ifndef CAVALITH_CAVEFILE_CAVE_READER_H_
#define CAVALITH_CAVEFILE_CAVE_READER_H_

#include <string>
#include <string_view>

#include "base/text_files.h"

namespace cavalith {

// The open cave file, read forward by every section reader in turn.
extern LineReader CaveFile;

// The three accepted spellings of a tag. A line is the tag only when it equals one of them
// byte for byte.
struct TagSpellings {
  std::string_view spelling[3];
};

inline constexpr TagSpellings kFileTag{{"[BDCFF]", "[bdcff]", "[Bdcff]"}};
inline constexpr TagSpellings kFileEndTag{{"[/BDCFF]", "[/bdcff]", "[/Bdcff]"}};
inline constexpr TagSpellings kGameTag{{"[game]", "[GAME]", "[Game]"}};
inline constexpr TagSpellings kGameEndTag{{"[/game]", "[/GAME]", "[/Game]"}};
inline constexpr TagSpellings kCaveTag{{"[cave]", "[CAVE]", "[Cave]"}};
inline constexpr TagSpellings kCaveEndTag{{"[/cave]", "[/CAVE]", "[/Cave]"}};
inline constexpr TagSpellings kMapTag{{"[map]", "[MAP]", "[Map]"}};
inline constexpr TagSpellings kMapEndTag{{"[/map]", "[/MAP]", "[/Map]"}};
inline constexpr TagSpellings kObjectsTag{{"[objects]", "[OBJECTS]", "[Objects]"}};
inline constexpr TagSpellings kObjectsEndTag{{"[/objects]", "[/OBJECTS]", "[/Objects]"}};

// True when line is exactly one of the tag's spellings.
bool IsTag(const std::string& line, const TagSpellings& tag);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_READER_H_
