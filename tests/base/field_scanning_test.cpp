// Field scanning: number parsing and the field readers with their position rules.
#include "base/field_scanning.h"

#include "cavefile/cave_reader.h"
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

TEST_F(FieldScanningTest, TakeWordBeforeBlankAdvances) {
  int32_t pos = 0;
  std::string field;
  EXPECT_TRUE(TakeWordBeforeBlank("5 3 DIAMOND", pos, field));
  EXPECT_EQ(field, "5");
  EXPECT_EQ(pos, 2);
  EXPECT_TRUE(TakeWordBeforeBlank("5 3 DIAMOND", pos, field));
  EXPECT_EQ(field, "3");
  EXPECT_EQ(pos, 4);
  pos = 2;
  EXPECT_TRUE(TakeWordBeforeBlank("5  3 X", pos, field));  // empty field between two blanks
  EXPECT_EQ(field, "");
  EXPECT_EQ(pos, 3);
  pos = 0;
  EXPECT_TRUE(TakeWordBeforeBlank("BOULDER 60", pos, field));
  EXPECT_EQ(field, "BOULDER");
  EXPECT_EQ(pos, 8);
}

// The cases where the line ends too soon: the base scanner says so and leaves the position; the
// cave file's scanners, which need the blank, end the reading with error 22 at the line.
TEST_F(FieldScanningTest, LineEndingBeforeTheBlankIsError22) {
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
  const SettingsRecord settings;
  CaveFileReader reader(settings, report_);
  reader.OpenText("[objects]\n", "game.bd");
  std::string line;
  reader.file().ReadLine(line);
  for (const auto& c : cases) {
    int32_t pos = c.position;
    std::string field = "kept";
    EXPECT_FALSE(TakeWordBeforeBlank(c.line, pos, field)) << c.line;
    EXPECT_EQ(pos, c.position) << c.line;
    EXPECT_EQ(field, "kept") << c.line;
    EXPECT_EQ(ErrorCodeOf([&] { reader.ReadNumberBeforeBlank(c.line, pos); }), 22) << c.line;
    pos = c.position;
    const Fault fault = FaultOf([&] { reader.ReadWordBeforeBlank(c.line, pos); });
    EXPECT_EQ(Number(fault.Code), 22) << c.line;
    EXPECT_EQ(DetailLine(fault.Place, fault.What),
              "game.bd:1: " + Quoted(c.line) + " ends too soon")
        << c.line;
  }
  // As the run reports it.
  report_.ReportError(FaultOf([&] {
    int32_t pos = 0;
    reader.ReadWordBeforeBlank("5", pos);
  }));
  EXPECT_EQ(ConsoleText(), "Error: Unexpected end of line!\nPress ENTER to exit.\n");
  int32_t pos = 0;
  EXPECT_EQ(reader.ReadNumberBeforeBlank("12 BOULDER", pos), 12);
  EXPECT_EQ(reader.ReadWordBeforeBlank("12 BOULDER 1", pos), "BOULDER");
  EXPECT_EQ(pos, 11);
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
