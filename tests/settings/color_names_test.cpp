// Colour names: both spellings of every colour, and the grey of an unknown name.
#include "settings/color_names.h"

#include "report/fault.h"
#include "test_support.h"

namespace cavalith {
namespace {

// Looks colours up in two ways: ColorFromName warns about an unknown name and returns Gray2, while
// FindColor tells by its result alone whether the name exists. The tests compare both with a table
// and read what report_ put on the console and in the log.
class ColorNamesTest : public CavalithTest {};

TEST_F(ColorNamesTest, KnownNames) {
  const struct {
    const char* name;
    const char* lower;
    Rgb rgb;
  } cases[] = {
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
  for (const auto& c : cases) {
    EXPECT_EQ(ColorFromName(c.name, report_, {}), c.rgb) << c.name;
    EXPECT_EQ(ColorFromName(c.lower, report_, {}), c.rgb) << c.lower;
    // No colour in the table is -1, so the comparison below holds only if FindColor stored its
    // result; a start of 0 would hide a missing store for Black.
    Rgb found = -1;
    EXPECT_TRUE(FindColor(c.name, found)) << c.name;
    EXPECT_EQ(found, c.rgb) << c.name;
  }
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(ColorNamesTest, UnknownNamesWarnAndGiveGray2) {
  OpenTestLog();
  // Only the two spellings of each name match: LightBlue and lightblue are known, other mixes of
  // case are not, and blanks or tabs are not trimmed.
  const char* unknown[] = {"LIGHTBLUE", "Lightblue", "lightBlue", "Light Blue",
                           "Grey2",     "",          "Black ",    "\tBlack"};
  for (const char* name : unknown) {
    EXPECT_EQ(ColorFromName(name, report_, {}), 0x929292) << name;
    Rgb found = -1;
    EXPECT_FALSE(FindColor(name, found)) << name;  // quietly
  }
  std::string expected;
  // One warning per name, eight in all; a warning from FindColor as well would make the text
  // longer.
  for (size_t i = 0; i < std::size(unknown); ++i) {
    expected += "Warning: Unknown color found! Gray2 inserted.\n";
  }
  EXPECT_EQ(ConsoleText(), expected);
  EXPECT_EQ(LogText(), expected);
  // The detail line names the place it was given and the name.
  console_.Text.clear();
  // Switched on only here, because the text compared above has warnings without detail lines.
  SetDetails(true);
  MessagePlace place;
  place.File = "game.bd";
  place.Line = 7;
  place.Cave = 2;
  ColorFromName("Grey2", report_, place);
  EXPECT_EQ(ConsoleText(),
            "Warning: Unknown color found! Gray2 inserted.\n"
            "game.bd:7: cave 2: \"Grey2\" is no colour name\n");
}

}  // namespace
}  // namespace cavalith
