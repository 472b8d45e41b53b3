// The run's words: the fixed texts of the messages and the quoting of offending text.
#include "report/message_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace cavalith {
namespace {

TEST(MessageCodesTest, MessageTexts) {
  const struct {
    int code;
    const char* text;
  } errors[] = {
      {20, "FilRect: must start with upper left corner!"},
      {30, "Preferences: AlwaysUseDefaultColors must be \"off\" or \"on\"!"},
      {34, "Preferences: ColorModificationMode must be a number in 1,...,5!"},
      {38, "Creation of log file failed!"},
      {39, "Preferences: PictureFormat must be \"bmp\" or \"png\"!"},
      {40, "Out of memory!"},
      {41, "Preferences: MessageDetails must be \"off\" or \"on\"!"},
      {42, "Text file in UTF-16 found, save it as UTF-8!"},
      {43, "Outputs of two games would share a name!"},
      {44, "Cannot serve on the port given!"},
      {45, "Writing of log file failed!"},
  };
  for (const auto& e : errors) {
    EXPECT_EQ(ErrorText(static_cast<ErrorCode>(e.code)), e.text) << e.code;
    EXPECT_EQ(Number(static_cast<ErrorCode>(e.code)), e.code);
  }
  // Codes the tables do not list have no text.
  for (int unused : {13, 17, 27, 33, 46}) {
    EXPECT_EQ(ErrorText(static_cast<ErrorCode>(unused)), "") << unused;
  }
  EXPECT_EQ(WarningText(WarningCode::kUnknownKeyword),
            "Unknown command string in HTML structure file!");
  EXPECT_EQ(Number(WarningCode::kUnknownKeyword), 5);
  EXPECT_EQ(WarningText(static_cast<WarningCode>(6)), "");
}

TEST(MessageCodesTest, QuotedTextIsCutToAReadableLength) {
  const std::string forty(40, 'a');
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"DIAMONDS", "\"DIAMONDS\""},
      {forty, "\"" + forty + "\""},
      {forty + "b", "\"" + forty + "...\""},
      {std::string(39, 'a') + "\xc3\xa4", "\"" + std::string(39, 'a') + "...\""},  // no half ä
      {std::string(38, 'a') + "\xc3\xa4x", "\"" + std::string(38, 'a') + "\xc3\xa4...\""},
      {"[Foo\n</p>", "\"[Foo...\""},     // a line end would break the line
      {"a\tb\r\xff", "\"a\tb\r\xff\""},  // other bytes as they stand
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace cavalith
