// Element vocabulary: the sixteen item codes and the words and map characters that name them.
#ifndef CAVALITH_CAVEFILE_ELEMENT_VOCABULARY_H_
#define CAVALITH_CAVEFILE_ELEMENT_VOCABULARY_H_

#include <cstdint>
#include <string>

namespace cavalith {

// An item kind 0..15, held in a 32-bit cell; it indexes ItemGraphics and ItemDisplayName.
using ItemCode = int32_t;

inline constexpr ItemCode Inbox = 0;
inline constexpr ItemCode Outbox = 1;
inline constexpr ItemCode HiddenOutbox = 2;
inline constexpr ItemCode SteelWall = 3;
inline constexpr ItemCode Space = 4;
inline constexpr ItemCode Dirt = 5;
inline constexpr ItemCode Boulder = 6;
inline constexpr ItemCode Diamond = 7;
inline constexpr ItemCode Wall = 8;
inline constexpr ItemCode MagicWall = 9;
inline constexpr ItemCode ExpandingWall = 10;
inline constexpr ItemCode Firefly = 11;
inline constexpr ItemCode Butterfly = 12;
inline constexpr ItemCode Amoeba = 13;
inline constexpr ItemCode Slime = 14;
inline constexpr ItemCode RockfordDoll = 15;
inline constexpr int kItemCount = 16;

// Looks an object word up (exact, with case) without reporting anything; false when the word
// is none of the accepted words.
bool FindItemName(const std::string& word, ItemCode& item);

// Looks a map character up (exact, with case) without reporting anything; false when it is none
// of the map characters.
bool FindMapChar(char ch, ItemCode& item);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_ELEMENT_VOCABULARY_H_
