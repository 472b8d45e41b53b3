// Messages, log and fatal errors.
#include "base/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/platform.h"

namespace cavalith {

std::FILE* LogStream = nullptr;
MessagePlaceRecord MessagePlace;
// Holds pointers, not copies: what they point to must outlive the last message, and a changed
// setting counts from the next message on.
MessageSettingsRecord MessageSettings;

namespace {

struct MessageText {
  int code;
  std::string_view text;
};

constexpr MessageText kWarningTexts[] = {
    {0, "Unknown color found! Gray2 inserted."},
    {1, "Max. cave width of 40 exceeded!"},
    {2, "Max. cave height of 22 exceeded!"},
    {3, "Unknown item in map! Empty Space inserted."},
    {4, "Unknown item in objects! Empty Space inserted."},
    {5, "Unknown command string in HTML structure file!"},
};

// Found by code and not by index, so gaps do no harm: 13, 17, 27 and 33 have no entry, and
// ErrorText gives an empty text for them.
constexpr MessageText kErrorTexts[] = {
    {kErrorItemNotFound, "Item not found in graphics file!"},
    {kErrorItemSize, "Dimensions of items must be 16x16!"},
    {kErrorColorsNotFound, "Colors not found!"},
    {kErrorNoGameName, "Name of BD game not found!"},
    {kErrorNoCaves, "No caves found!"},
    {kErrorInputFileNotFound, "Input file not found!"},
    {kErrorGraphicsFileNotFound, "Graphics file not found!"},
    {kErrorFileTagNotFound, "[BDCFF] tag not found!"},
    {kErrorFileEndTagNotFound, "[/BDCFF] end-tag not found!"},
    {kErrorGameTagNotFound, "[game] tag not found!"},
    {kErrorGameEndTagNotFound, "[/game] end-tag not found!"},
    {kErrorPictureFailed, "Creation of BMP pic failed!"},
    {kErrorCaveEndTagNotFound, "[/cave] end-tag not found!"},
    {kErrorMapEndTagNotFound, "[/map] end-tag not found!"},
    {kErrorNoEmptyLine, "Game properties MUST end with white line!"},
    {kErrorUnexpectedEndOfFile, "Unexpected end of file!"},
    {kErrorObjectsEndTagNotFound, "[/objects] end-tag not found!"},
    {kErrorRectangleCorner, "Rectangle: must start with upper left corner!"},
    {kErrorFillRectCorner, "FilRect: must start with upper left corner!"},
    {kErrorImpossibleLine, "Line: impossible line definition!"},
    {kErrorEndOfLine, "Unexpected end of line!"},
    {kErrorTemplateNotFound, "HTML structure file not found!"},
    {kErrorPageFailed, "Creation of HTML file failed!"},
    {kErrorCavesBeginNotFound, "#Caves-begin# not found in HTML structure file!"},
    {kErrorCavesEndNotFound, "#Caves-end# not found in HTML structure file!"},
    {kErrorHtmlBeginNotFound, "#HTML-begin# not found in HTML structure file!"},
    {kErrorHtmlEndNotFound, "#HTML-end# not found in HTML structure file!"},
    {kErrorAlwaysUseDefaultColorsValue,
     "Preferences: AlwaysUseDefaultColors must be \"off\" or \"on\"!"},
    {kErrorConvertAllLevelsValue, "Preferences: ConvertAllLevels must be \"off\" or \"on\"!"},
    {kErrorMakeHtmlValue, "Preferences: MakeHTML must be \"off\" or \"on\"!"},
    {kErrorColorModificationModeValue,
     "Preferences: ColorModificationMode must be a number in 1,...,5!"},
    {kErrorLevelModeValue, "Preferences: LevelMode must be 1 or 2!"},
    {kErrorDefaultColorSetShort, "Preferences: DefaultColorSet: too little colors found!"},
    {kErrorPreferencesNotFound, "Preferences file not found!"},
    {kErrorLogFailed, "Creation of log file failed!"},
    {kErrorPictureFormatValue, "Preferences: PictureFormat must be \"bmp\" or \"png\"!"},
    {kErrorOutOfMemory, "Out of memory!"},
    {kErrorMessageDetailsValue, "Preferences: MessageDetails must be \"off\" or \"on\"!"},
    {kErrorUtf16TextFile, "Text file in UTF-16 found, save it as UTF-8!"},
};

// Information 13 names the game just read; 14 a resource file read from the installed data
// folder.
constexpr int kInfoUsing = 14;

// The result is a view of a string literal, so it stays valid for the whole run and needs no
// memory, which ReportErrorWithoutMemory relies on.
template <size_t N>
std::string_view FindText(const MessageText (&table)[N], int code) {
  for (const MessageText& m : table) {
    if (m.code == code) return m.text;
  }
  return {};
}

// Console redirection for tests.
std::string* console_output = nullptr;
// Read while console_output is set; that one pointer switches both directions between the test's
// strings and the real streams.
std::string console_input;
size_t console_input_pos = 0;

}  // namespace

std::string_view WarningText(int code) { return FindText(kWarningTexts, code); }
std::string_view ErrorText(int code) { return FindText(kErrorTexts, code); }

// The input is copied, but output is kept as a pointer and must live until the console is put
// back. With output null, the input given here is not read.
void SetConsoleForTest(std::string* output, std::string_view input) {
  console_output = output;
  console_input.assign(input.data(), input.size());
  console_input_pos = 0;
}

void ConsoleWrite(std::string_view text) {
  if (console_output != nullptr) {
    console_output->append(text);
    return;
  }
  WriteStandardOutput(text);
}

void ConsoleWriteLine(std::string_view text) {
  // Written in place rather than joined to its line end first: a run can write many thousands of
  // warnings, and a copy of each would cost more than the writing.
  if (console_output != nullptr) {
    console_output->append(text);
    console_output->push_back('\n');
    return;
  }
  WriteStandardOutput(text, true);
}

bool ConsoleReadLine(std::string& line) {
  line.clear();
  bool any = false;
  bool line_feed = false;  // the line ended at a LF, not at the end of the input
  if (console_output != nullptr) {
    if (console_input_pos >= console_input.size()) return false;
    size_t end = console_input.find('\n', console_input_pos);
    line_feed = end != std::string::npos;
    if (!line_feed) end = console_input.size();
    line = console_input.substr(console_input_pos, end - console_input_pos);
    // Without a LF this goes one past the size, and the next call returns false. For "a\nb" the
    // position runs 0, 2, 4, giving "a", "b" and then the end.
    console_input_pos = end + 1;
    any = true;
  } else {
    int ch;
    while ((ch = ReadStandardInputByte()) != EOF) {
      any = true;
      if (ch == '\n') {
        line_feed = true;
        break;
      }
      line += static_cast<char>(ch);
    }
  }
  // As in files: a CR belongs to the line end only directly before its LF.
  if (line_feed && !line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

namespace {

// Does not flush: it writes the beginning of a line that LogWriteLine then completes and flushes.
void LogWrite(std::string_view text) {
  if (LogStream != nullptr) std::fwrite(text.data(), 1, text.size(), LogStream);
}

}  // namespace

void LogWriteLine(std::string_view text) {
  if (LogStream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), LogStream);
  std::fputc('\n', LogStream);
  // Flushed line by line, so what was logged has left the stream's buffer before the run goes on
  // or breaks off.
  std::fflush(LogStream);
}

namespace {

std::string GameName() {
  return MessageSettings.GameName != nullptr ? *MessageSettings.GameName : std::string();
}

}  // namespace

bool DetailsOn() { return MessageSettings.Details != nullptr && *MessageSettings.Details; }

void ReadDetailsAhead() {
  if (MessageSettings.ReadDetailsAhead != nullptr) MessageSettings.ReadDetailsAhead();
}

void CloseLog() {
  if (LogStream != nullptr) std::fclose(LogStream);
  // Null makes a second CloseLog harmless and turns later log writes into no-ops.
  LogStream = nullptr;
}

void ReportInfo(int code, std::string_view subject) {
  std::string line;
  // Codes other than 13 and 14 leave the line empty, and an empty line is then written.
  if (code == kInfoGameName) line = "Name of BD game: " + GameName() + ".";
  if (code == kInfoUsing) line = "Using " + std::string(subject) + ".";
  ConsoleWriteLine(line);
  LogWriteLine(line);
}

void EnterFile(const LineReader* reader, const int64_t* line, const std::string& name) {
  MessagePlace.Reader = reader;
  // The count is read through this pointer when a message is built, so it must stay valid until
  // LeaveFile, HoldLine or the next EnterFile. There is one place and no stack: entering a second
  // file forgets the first.
  MessagePlace.ReaderLine = line;
  MessagePlace.File = name;
  MessagePlace.Line = 0;
}

void LeaveFile(const LineReader* reader) {
  // A reader that closes late must not wipe out the place of a file entered after its own. After
  // HoldLine no reader is set, so closing the file also leaves the held file and line for the
  // message to come.
  if (MessagePlace.Reader != reader) return;
  MessagePlace.Reader = nullptr;
  MessagePlace.ReaderLine = nullptr;
  MessagePlace.File.clear();
}

void HoldLine(int64_t line) {
  // With no reader set, DetailLine takes the fixed Line instead of the running count; File stays
  // as it is.
  MessagePlace.Reader = nullptr;
  MessagePlace.Line = line;
}

void NoteFileFault(const std::string& name, std::string_view reason) {
  // The note is not cleared once reported: while FaultReason is not empty, DetailLine gives it
  // ahead of the place. An empty reason therefore has no effect.
  MessagePlace.FaultFile = name;
  MessagePlace.FaultReason = reason;
}

std::string Quoted(std::string_view text) {
  // A line end would break the detail line in two: the text is cut there too.
  const size_t line_end = text.find('\n');
  // Without a line end, find gives npos, the largest value, so the length limit wins.
  size_t cut = std::min(line_end, kDetailTextLength);
  std::string quoted = "\"";
  // A text of exactly 40 bytes is still shown whole. In a longer one, a two-byte character at
  // bytes 39 and 40 moves the cut from 40 back to 39. "ab", a line end and "cd" give "ab...".
  if (cut >= text.size()) {
    quoted += text;
  } else {
    // Cut before a byte that continues a UTF-8 character, so no character is split.
    while (cut > 0 && cut != line_end && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    quoted += text.substr(0, cut);
    quoted += "...";
  }
  return quoted + "\"";
}

std::string DetailLine(std::string_view what) {
  const MessagePlaceRecord& place = MessagePlace;
  if (!place.FaultReason.empty()) {
    // An empty name (typed as an empty line, say) is shown, as "".
    return (place.FaultFile.empty() ? std::string("\"\"") : place.FaultFile) + ": " +
           place.FaultReason;
  }
  std::string line;
  if (!place.File.empty()) {
    int64_t number = place.Reader != nullptr ? *place.ReaderLine : place.Line;
    if (number < 1) number = 1;  // nothing read yet, or an empty file
    line += place.File + ":" + std::to_string(number) + ": ";
  }
  if (place.Cave > 0) line += "cave " + std::to_string(place.Cave) + ": ";
  line += what;
  // File and cave parts both end in ": ", so two characters go: "a.txt:12: cave 3: " becomes
  // "a.txt:12: cave 3". With nothing known the line stays empty.
  if (what.empty() && !line.empty()) line.resize(line.size() - 2);  // no ": " at the end
  return line;
}

void ReportWarning(int code, std::string_view what) {
  // One buffer for every warning, kept from one to the next: a run can give many thousands.
  static std::string line;
  // assign replaces the old text but can reuse its room. As the buffer is shared between calls,
  // two threads must not report warnings at the same time.
  line.assign("Warning: ");
  line += WarningText(code);
  ConsoleWriteLine(line);
  LogWriteLine(line);
  if (!DetailsOn()) return;
  const std::string detail = DetailLine(what);
  ConsoleWriteLine(detail);
  LogWriteLine(detail);
}

void ReportError(int code, std::string_view what) {
  std::string line = "Error: ";
  line += ErrorText(code);
  ConsoleWriteLine(line);
  std::string detail;
  if (DetailsOn()) {
    // Built once and kept, so that console and log show the same detail although the log gets it
    // later.
    detail = DetailLine(what);
    ConsoleWriteLine(detail);
  }
  ConsoleWriteLine("Press ENTER to exit.");
  // The log is written before the wait, so it already holds the error if the run is ended while
  // waiting for ENTER.
  LogWriteLine(line);
  if (DetailsOn()) LogWriteLine(detail);
  std::string discarded;
  // The result does not matter: input that has already ended just ends the wait at once.
  ConsoleReadLine(discarded);
  throw FatalError{code};
}

void ReportErrorWithoutMemory(int code) {
  // Written in pieces, as joining them as ReportError does would need a string.
  ConsoleWrite("Error: ");
  ConsoleWriteLine(ErrorText(code));
  ConsoleWriteLine("Press ENTER to exit.");
  LogWrite("Error: ");
  LogWriteLine(ErrorText(code));
  // The wait reads up to the line end and keeps nothing.
  if (console_output != nullptr) return;
  // Read byte by byte here because ConsoleReadLine would gather the line in a string that may have
  // to grow.
  int ch;
  while ((ch = ReadStandardInputByte()) != EOF && ch != '\n') {
  }
}

void ResetMessages() {
  // Closed first, so the log is complete before the place and the console are reset.
  // MessageSettings is not touched and keeps the pointers it was handed.
  CloseLog();
  MessagePlace = MessagePlaceRecord();
  SetConsoleForTest(nullptr, {});
}

}  // namespace cavalith
