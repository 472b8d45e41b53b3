// Colour names: the sixteen named colours of caves and preferences.
#ifndef CAVALITH_SETTINGS_COLOR_NAMES_H_
#define CAVALITH_SETTINGS_COLOR_NAMES_H_

#include <cstdint>
#include <string>

namespace cavalith {

class MessageSink;
struct MessagePlace;

// Colour slots of an item picture and of a cave's colour set.
inline constexpr int kColorSlots = 5;

// A colour as 0xRRGGBB: red in bits 16..23, green 8..15, blue 0..7; the top byte is 0.
using Rgb = int32_t;

// The colour of an unknown name, that of "Gray2".
inline constexpr Rgb kFallbackColor = 0x929292;
// The colour of "Black".
inline constexpr Rgb kBlackColor = 0x000000;

// Looks a colour name up, in its listed spelling or all small letters, without reporting
// anything; false when it is none of the names.
bool FindColor(const std::string& name, Rgb& color);

// The colour of a name (FindColor). An unknown name gives warning 0, about place, and the colour
// of "Gray2".
Rgb ColorFromName(const std::string& name, MessageSink& sink, const MessagePlace& place);

}  // namespace cavalith

#endif  // CAVALITH_SETTINGS_COLOR_NAMES_H_
