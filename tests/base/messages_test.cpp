// Messages: the three report paths, the log header and the fatal path.
#include "base/messages.h"

#include <cerrno>

#include "base/output_files.h"
#include "cavefile/game_properties.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace cavalith {
namespace {

// The message functions work on process-wide state, so each test sets GameInfo, Settings or
// MessagePlace directly, makes its calls and then compares the whole of what came out. Console
// output is compared through console_, the log through its file. SetConsoleInput supplies what the
// console reads, and ErrorCodeOf gives the number of the error that a call ended with.
class MessagesTest : public CavalithTest {};

TEST_F(MessagesTest, LogHeaderReplacesAnOldLog) {
  WriteFile(kLogFileName, "an old log that is much longer than the new one\n\n\n\n");
  OpenLog();
  CloseLog();
  // The whole file is compared, so an opening that appended to the old log would fail here.
  EXPECT_EQ(ReadFile(kLogFileName),
            "Cavalith v 1.2 - Logfile\n========================================\n\n");
}

TEST_F(MessagesTest, LogThatCannotBeCreatedIsError38) {
  // A folder under the log's name makes the creation fail without relying on file permissions.
  std::filesystem::create_directory(kLogFileName);
  EXPECT_EQ(ErrorCodeOf([] { OpenLog(); }), 38);
  EXPECT_EQ(console_, "Error: Creation of log file failed!\nPress ENTER to exit.\n");
  // No stream is left behind by the failed opening, and the error above reached the console
  // without a log.
  EXPECT_EQ(LogStream, nullptr);
}

TEST_F(MessagesTest, InfoWarningAndErrorLines) {
  OpenTestLog();
  // The name's own leading blank follows the blank of the message text, hence the two blanks in
  // the expected line: the name is printed untrimmed.
  GameInfo.GameName = " Deep Caves";
  ReportInfo(13);
  ReportWarning(3);
  SetConsoleInput("typed\nnot read\n");
  EXPECT_EQ(ErrorCodeOf([] { ReportError(22); }), 22);
  EXPECT_EQ(console_,
            "Name of BD game:  Deep Caves.\n"
            "Warning: Unknown item in map! Empty Space inserted.\n"
            "Error: Unexpected end of line!\n"
            "Press ENTER to exit.\n");
  // The ENTER prompt belongs to the console alone; the log ends with the error line.
  EXPECT_EQ(LogText(),
            "Name of BD game:  Deep Caves.\n"
            "Warning: Unknown item in map! Empty Space inserted.\n"
            "Error: Unexpected end of line!\n");
}

// Error texts are looked up apart from the other messages: 13 has no error text below, although
// ReportInfo(13) prints a line.
TEST_F(MessagesTest, MessageTexts) {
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
  };
  for (const auto& e : errors) EXPECT_EQ(ErrorText(e.code), e.text) << e.code;
  // Codes the tables do not list have no text.
  for (int unused : {13, 17, 27, 33, 43}) EXPECT_EQ(ErrorText(unused), "") << unused;
  EXPECT_EQ(WarningText(5), "Unknown command string in HTML structure file!");
  EXPECT_EQ(WarningText(6), "");
}

// The limit is 40 bytes, not characters, and a cut never splits the two-byte ä. After 39 letters
// it would end at byte 41, so it is dropped whole; after 38 it ends at byte 40 and stays, and only
// the x behind it goes. Exactly 40 bytes get no dots, while a cut at a line end gets them however
// short the text is.
TEST_F(MessagesTest, QuotedTextIsCutToAReadableLength) {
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

TEST_F(MessagesTest, DetailLineForms) {
  const struct {
    std::string file;
    int64_t line;
    int32_t cave;
    std::string what;
    std::string detail;
  } cases[] = {
      {"game.bd", 57, 3, "\"DIAMONDS\" is no item word",
       "game.bd:57: cave 3: \"DIAMONDS\" is no item word"},
      {"game.bd", 4, 0, "end of file", "game.bd:4: end of file"},
      {"game.bd", 0, 0, "end of file", "game.bd:1: end of file"},  // nothing read yet
      {"", 0, 2, "what", "cave 2: what"},
      {"", 0, 0, "what", "what"},
      {"preferences.txt", 3, 0, "", "preferences.txt:3"},
  };
  for (const auto& c : cases) {
    // Starts from a fresh record, so that nothing from the case before shows in this one.
    MessagePlace = MessagePlaceRecord();
    MessagePlace.File = c.file;
    MessagePlace.Line = c.line;
    MessagePlace.Cave = c.cave;
    EXPECT_EQ(DetailLine(c.what), c.detail) << c.detail;
  }
  // A file that could not be opened or made: its name and the reason, whatever the place.
  NoteFileFault("game_cave01.bmp", "No space left on device");
  EXPECT_EQ(DetailLine("ignored"), "game_cave01.bmp: No space left on device");
  NoteFileFault("game.html", kInputFileReason);
  EXPECT_EQ(DetailLine(""), "game.html: is an input file of this run");
}

TEST_F(MessagesTest, DetailLinesFollowTheirMessageOnConsoleAndLogOnlyWhenOn) {
  OpenTestLog();
  MessagePlace.File = "game.bd";
  MessagePlace.Line = 9;
  ReportWarning(4, "\"X\" is no item word");  // off: the message alone
  // The flag is looked at on each report, so turning it on affects the messages from here on: the
  // same warning appears twice below, but only the second has a detail line.
  Settings.MessageDetails = true;
  ReportWarning(4, "\"X\" is no item word");
  EXPECT_EQ(ErrorCodeOf([] { ReportError(18, kEndOfFile); }), 18);
  const std::string warning = "Warning: Unknown item in objects! Empty Space inserted.\n";
  EXPECT_EQ(console_, warning + warning + "game.bd:9: \"X\" is no item word\n" +
                          "Error: [/objects] end-tag not found!\ngame.bd:9: end of file\n"
                          "Press ENTER to exit.\n");
  EXPECT_EQ(LogText(), warning + warning + "game.bd:9: \"X\" is no item word\n" +
                           "Error: [/objects] end-tag not found!\ngame.bd:9: end of file\n");
}

TEST_F(MessagesTest, ConsoleReadLineDropsTheCrBeforeLf) {
  using std::string_literals::operator""s;
  // The s suffix keeps the length of the literal; as a plain C string the input would end at the
  // \0 and lose its third line.
  SetConsoleInput("a\r\nb\rc\n\0x\n"s);
  std::string line;
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "b\rc");
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "\0x"s);
  // The failed read also clears the string, which still held the third line.
  EXPECT_FALSE(ConsoleReadLine(line));
  EXPECT_EQ(line, "");
}

TEST_F(MessagesTest, ConsoleReadLineKeepsACrAtTheEndOfTheInput) {
  // Only a CR directly before a LF belongs to the line end; at the very end of the input, with
  // no LF after it, it is part of the line, as in files.
  const struct {
    const char* input;
    const char* line;
  } cases[] = {
      {"game.bd\r", "game.bd\r"},
      {"game.bd\r\r", "game.bd\r\r"},
      {"game.bd\r\r\n", "game.bd\r"},
      {"\r", "\r"},
      {"\r\n", ""},
  };
  for (const auto& c : cases) {
    SetConsoleInput(c.input);
    std::string line;
    // The return value, not an empty line, tells the end of input: "\r\n" gives an empty line and
    // still true, and so does a last line without LF.
    EXPECT_TRUE(ConsoleReadLine(line)) << c.input;
    EXPECT_EQ(line, c.line) << c.input;
  }
}

}  // namespace
}  // namespace cavalith
