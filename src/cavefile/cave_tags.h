// The tags of the cave file: whole lines in one of three spellings each.
#ifndef CAVALITH_CAVEFILE_CAVE_TAGS_H_
#define CAVALITH_CAVEFILE_CAVE_TAGS_H_

#include <string>
#include <string_view>

namespace cavalith {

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

#endif  // CAVALITH_CAVEFILE_CAVE_TAGS_H_
