// Messages: the three report paths, the log header and the fatal path.
#include "driver/messages.h"

#include "cavefile/game_properties.h"
#include "test_support.h"

namespace cavalith {
namespace {

// Drives the message functions through their global state, LogStream and GameInfo, and compares
// what reaches the console with what reaches the log. A log has to be opened before a report can
// show up in it. ErrorCodeOf runs a call that ends in the fatal path and hands back its error
// code, so a test can go on to inspect the output.
class MessagesTest : public CavalithTest {};

TEST_F(MessagesTest, LogHeaderReplacesAnOldLog) {
  // The old text is longer than the header, so any of it left by a missing truncation would show
  // in the comparison.
  WriteFile(kLogFileName, "an old log that is much longer than the new one\n\n\n\n");
  OpenLog();
  CloseLog();
  EXPECT_EQ(ReadFile(kLogFileName),
            "Cavalith v 1.2 - Logfile\n========================================\n\n");
}

TEST_F(MessagesTest, LogThatCannotBeCreatedIsError38) {
  // A folder that holds the log's name makes creating the file fail.
  std::filesystem::create_directory(kLogFileName);
  EXPECT_EQ(ErrorCodeOf([] { OpenLog(); }), 38);
  EXPECT_EQ(console_, "Error: Creation of log file failed!\nPress ENTER to exit.\n");
  EXPECT_EQ(LogStream, nullptr);
}

TEST_F(MessagesTest, InfoWarningAndErrorLines) {
  OpenTestLog();
  // The leading blank is kept, hence the two blanks after "game:" in the expected lines.
  GameInfo.GameName = " Deep Caves";
  ReportInfo(13);
  ReportWarning(3);
  SetConsoleInput("typed\nnot read\n");
  EXPECT_EQ(ErrorCodeOf([] { ReportError(22); }), 22);
  // The ENTER prompt belongs to the console alone; the log ends with the error line.
  EXPECT_EQ(console_,
            "Name of BD game:  Deep Caves.\n"
            "Warning: Unknown item in map! Empty Space inserted.\n"
            "Error: Unexpected end of line!\n"
            "Press ENTER to exit.\n");
  EXPECT_EQ(LogText(),
            "Name of BD game:  Deep Caves.\n"
            "Warning: Unknown item in map! Empty Space inserted.\n"
            "Error: Unexpected end of line!\n");
}

TEST_F(MessagesTest, MessageTexts) {
  const struct {
    int code;
    const char* text;
  } errors[] = {
      {20, "FilRect: must start with upper left corner!"},
      {30, "Preferences: AlwaysUseDefaultColors must be \"off\" or \"on\"!"},
      {34, "Preferences: ColorModificationMode must be a number in 1,...,5!"},
      {38, "Creation of log file failed!"},
  };
  for (const auto& e : errors) EXPECT_EQ(ErrorText(e.code), e.text) << e.code;
  // Codes the tables do not list have no text.
  for (int unused : {13, 17, 27, 33, 39}) EXPECT_EQ(ErrorText(unused), "") << unused;
  EXPECT_EQ(WarningText(5), "Unknown command string in HTML structure file!");
  EXPECT_EQ(WarningText(6), "");
}

TEST_F(MessagesTest, ConsoleReadLineDropsTheCrBeforeLf) {
  using std::string_literals::operator""s;
  // The s suffix keeps the NUL byte; a plain literal would end there and lose the third line.
  SetConsoleInput("a\r\nb\rc\n\0x\n"s);
  std::string line;
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "b\rc");
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "\0x"s);
  // At the end of input the line is emptied too, so the previous "\0x" does not linger.
  EXPECT_FALSE(ConsoleReadLine(line));
  EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace cavalith
