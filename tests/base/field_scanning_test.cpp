// Field scanning: number parsing and the six field readers with their position rules.
#include "base/field_scanning.h"

#include "test_support.h"

namespace cavalith {
namespace {

class FieldScanningTest : public CavalithTest {};

TEST_F(FieldScanningTest, ParseNumber) {
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"-", 0},
      {"-25", -25},
      {"007", 7},
      {"4a2", 402},  // a non-digit keeps its place
      {"+5", 5},     // "+" is a character that adds nothing
      {"--5", -5},   // only the first "-" is a sign; the second keeps a place
      {"1 2", 102},  // a blank keeps its place too
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"2147483648", 2147483647},  // one past the limit is held to it
      {"-2147483648", -2147483647},
      {"99999999999999999999", 2147483647},
      {"000000000000000000000000042", 42},               // leading zeros: read normally
      {std::string("1").append(1000, 'x'), 2147483647},  // place value far past the limit
      {std::string(1000, 'x').append("7"), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

TEST_F(FieldScanningTest, ReadNumberBeforeBlankAdvances) {
  int32_t pos = 0;
  EXPECT_EQ(ReadNumberBeforeBlank("5 3 DIAMOND", pos), 5);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(ReadNumberBeforeBlank("5 3 DIAMOND", pos), 3);
  EXPECT_EQ(pos, 4);
  pos = 2;
  EXPECT_EQ(ReadNumberBeforeBlank("5  3 X", pos), 0);  // empty field between two blanks
  EXPECT_EQ(pos, 3);
  pos = 0;
  EXPECT_EQ(ReadWordBeforeBlank("BOULDER 60", pos), "BOULDER");
  EXPECT_EQ(pos, 8);
}

TEST_F(FieldScanningTest, ReadBeforeBlankEndsWithError22) {
  const struct {
    std::string line;
    int32_t position;
  } cases[] = {
      {"5 3", 2},   // the field runs to the end of the line
      {"3 ", 0},    // the blank is the line's last character
      {"", 0},      // nothing at all
      {"5", 0},     // the field is the last character
      {"5\t3", 0},  // a tab is no blank
  };
  for (const auto& c : cases) {
    int32_t pos = c.position;
    EXPECT_EQ(ErrorCodeOf([&] { ReadNumberBeforeBlank(c.line, pos); }), 22) << c.line;
    pos = c.position;
    EXPECT_EQ(ErrorCodeOf([&] { ReadWordBeforeBlank(c.line, pos); }), 22) << c.line;
  }
  EXPECT_NE(console_.find("Error: Unexpected end of line!\nPress ENTER to exit.\n"),
            std::string::npos);
}

TEST_F(FieldScanningTest, ReadToBlankOrEnd) {
  const std::string line = "10 20 30";
  int32_t pos = 0;
  EXPECT_EQ(ReadNumberToBlankOrEnd(line, pos), 10);
  EXPECT_EQ(ReadNumberToBlankOrEnd(line, pos), 20);
  EXPECT_EQ(ReadNumberToBlankOrEnd(line, pos), 30);
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(ReadNumberToBlankOrEnd(line, pos), 0);
  EXPECT_EQ(pos, 8);

  pos = 6;
  EXPECT_EQ(ReadWordToBlankOrEnd("Black White", pos), "White");
  EXPECT_EQ(pos, 11);
  pos = 0;
  EXPECT_EQ(ReadWordToBlankOrEnd(" Black", pos), "");  // a leading blank: empty field
  EXPECT_EQ(pos, 1);
  pos = 0;
  EXPECT_EQ(ReadWordToBlankOrEnd("Black ", pos), "Black");
  EXPECT_EQ(pos, 6);
}

TEST_F(FieldScanningTest, ReadRestDropsBlanks) {
  int32_t pos = 2;
  EXPECT_EQ(ReadWordRest("3 STEEL WALL", pos), "STEELWALL");
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(ReadWordRest("3 STEEL WALL", pos), "");
  EXPECT_EQ(pos, 12);
  pos = 0;
  EXPECT_EQ(ReadNumberRest("1 2", pos), 12);
  pos = 0;
  EXPECT_EQ(ReadNumberRest("", pos), 0);
  EXPECT_EQ(pos, 0);
  pos = 0;
  EXPECT_EQ(ReadNumberRest(" - 3 ", pos), -3);
}

}  // namespace
}  // namespace cavalith
