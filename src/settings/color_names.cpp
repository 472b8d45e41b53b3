// Colour names.
#include "settings/color_names.h"

#include <string_view>

#include "report/message_sink.h"

namespace cavalith {

namespace {

// Looks colour names up in a fixed table, by a plain search that reports nothing, and by one built
// on it that warns and falls back to a replacement colour.
struct NamedColor {
  std::string_view name;
  std::string_view lower;
  Rgb rgb;
};

constexpr NamedColor kColors[] = {
    {"Black", "black", 0x000000},
    {"White", "white", 0xFFFFFF},
    {"Red", "red", 0x9B4D42},
    {"Cyan", "cyan", 0x8CD6DF},
    {"Purple", "purple", 0x9D54C4},
    {"Green", "green", 0x78BF4E},
    {"Blue", "blue", 0x4B3DB7},
    {"Yellow", "yellow", 0xE9F582},
    {"Orange", "orange", 0xA36E30},
    {"Brown", "brown", 0x6B5500},
    {"LightRed", "lightred", 0xD2887E},
    {"Gray1", "gray1", 0x646464},
    {"Gray2", "gray2", 0x929292},
    {"LightGreen", "lightgreen", 0xC1FF9A},
    {"LightBlue", "lightblue", 0x8D80F3},
    {"Gray3", "gray3", 0xC1C1C1},
};
static_assert(std::size(kColors) == 16);

}  // namespace

bool FindColor(const std::string& name, Rgb& color) {
  for (const NamedColor& c : kColors) {
    // Two exact comparisons, no case folding: "LightRed" and "lightred" match, "Lightred" does
    // not.
    if (name == c.name || name == c.lower) {
      color = c.rgb;
      return true;
    }
  }
  // On a miss color is left as the caller had it.
  return false;
}

Rgb ColorFromName(const std::string& name, MessageSink& sink, const MessagePlace& place) {
  // Has no value until FindColor returns true, so it must not be read on the path below.
  Rgb color;
  if (FindColor(name, color)) return color;
  sink.ReportWarning(WarningCode::kUnknownColor, place, Quoted(name) + " is no colour name");
  return kFallbackColor;
}

}  // namespace cavalith
