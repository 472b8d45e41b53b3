// Messages, log and fatal errors.
#include "driver/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "cavefile/game_properties.h"
#include "driver/output_files.h"
#include "driver/platform.h"
#include "driver/text_files.h"
#include "settings/preferences.h"

namespace cavalith {

std::FILE* LogStream = nullptr;
MessagePlaceRecord MessagePlace;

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

constexpr MessageText kErrorTexts[] = {
    {0, "Item not found in graphics file!"},
    {1, "Dimensions of items must be 16x16!"},
    {2, "Colors not found!"},
    {3, "Name of BD game not found!"},
    {4, "No caves found!"},
    {5, "Input file not found!"},
    {6, "Graphics file not found!"},
    {7, "[BDCFF] tag not found!"},
    {8, "[/BDCFF] end-tag not found!"},
    {9, "[game] tag not found!"},
    {10, "[/game] end-tag not found!"},
    {11, "Creation of BMP pic failed!"},
    {12, "[/cave] end-tag not found!"},
    {14, "[/map] end-tag not found!"},
    {15, "Game properties MUST end with white line!"},
    {16, "Unexpected end of file!"},
    {18, "[/objects] end-tag not found!"},
    {19, "Rectangle: must start with upper left corner!"},
    {20, "FilRect: must start with upper left corner!"},
    {21, "Line: impossible line definition!"},
    {22, "Unexpected end of line!"},
    {23, "HTML structure file not found!"},
    {24, "Creation of HTML file failed!"},
    {25, "#Caves-begin# not found in HTML structure file!"},
    {26, "#Caves-end# not found in HTML structure file!"},
    {28, "#HTML-begin# not found in HTML structure file!"},
    {29, "#HTML-end# not found in HTML structure file!"},
    {30, "Preferences: AlwaysUseDefaultColors must be \"off\" or \"on\"!"},
    {31, "Preferences: ConvertAllLevels must be \"off\" or \"on\"!"},
    {32, "Preferences: MakeHTML must be \"off\" or \"on\"!"},
    {34, "Preferences: ColorModificationMode must be a number in 1,...,5!"},
    {35, "Preferences: LevelMode must be 1 or 2!"},
    {36, "Preferences: DefaultColorSet: too little colors found!"},
    {37, "Preferences file not found!"},
    {38, "Creation of log file failed!"},
    {39, "Preferences: PictureFormat must be \"bmp\" or \"png\"!"},
    {40, "Out of memory!"},
    {41, "Preferences: MessageDetails must be \"off\" or \"on\"!"},
    {42, "Text file in UTF-16 found, save it as UTF-8!"},
};

// Information 13 names the game just read; 14 a resource file read from the installed data
// folder.
constexpr int kInfoGameName = 13;
constexpr int kInfoUsing = 14;

template <size_t N>
std::string_view FindText(const MessageText (&table)[N], int code) {
  for (const MessageText& m : table) {
    if (m.code == code) return m.text;
  }
  return {};
}

// Console redirection for tests.
std::string* console_output = nullptr;
std::string console_input;
size_t console_input_pos = 0;

}  // namespace

std::string_view WarningText(int code) { return FindText(kWarningTexts, code); }
std::string_view ErrorText(int code) { return FindText(kErrorTexts, code); }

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

void LogWrite(std::string_view text) {
  if (LogStream != nullptr) std::fwrite(text.data(), 1, text.size(), LogStream);
}

}  // namespace

void LogWriteLine(std::string_view text) {
  if (LogStream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), LogStream);
  std::fputc('\n', LogStream);
  std::fflush(LogStream);
}

namespace {

// Ends with error 38 for the log, which comes before the preferences: whether it gets its
// detail line is read from them ahead.
[[noreturn]] void LogFailed(std::string_view reason) {
  const std::string kept(reason);  // the reading ahead may note a fault of its own
  ReadMessageDetailsAhead();
  NoteFileFault(kLogFileName, kept);
  ReportError(38);
}

}  // namespace

void OpenLog() {
  // A new file in place of the log's name, written as raw bytes, so that every system writes
  // the same bytes (LF line ends). Whatever file the old name led to stays as it was.
  std::string reason;
  LogStream = CreateLogFile(kLogFileName, reason);
  if (LogStream == nullptr) LogFailed(reason);
  LogWriteLine("Cavalith v 1.2 - Logfile");
  LogWriteLine("========================================");
  LogWriteLine("");
}

void CloseLog() {
  if (LogStream != nullptr) std::fclose(LogStream);
  LogStream = nullptr;
}

void ReportInfo(int code, std::string_view subject) {
  std::string line;
  if (code == kInfoGameName) line = "Name of BD game: " + GameInfo.GameName + ".";
  if (code == kInfoUsing) line = "Using " + std::string(subject) + ".";
  ConsoleWriteLine(line);
  LogWriteLine(line);
}

void EnterFile(const LineReader* reader, const std::string& name) {
  MessagePlace.Reader = reader;
  MessagePlace.File = name;
  MessagePlace.Line = 0;
}

void LeaveFile(const LineReader* reader) {
  if (MessagePlace.Reader != reader) return;
  MessagePlace.Reader = nullptr;
  MessagePlace.File.clear();
}

void HoldLine(int64_t line) {
  MessagePlace.Reader = nullptr;
  MessagePlace.Line = line;
}

void NoteFileFault(const std::string& name, int error_number) {
  NoteFileFault(name, FailureReason(error_number));
}

void NoteFileFault(const std::string& name, std::string_view reason) {
  MessagePlace.FaultFile = name;
  MessagePlace.FaultReason = reason;
}

std::string Quoted(std::string_view text) {
  // A line end would break the detail line in two: the text is cut there too.
  const size_t line_end = text.find('\n');
  size_t cut = std::min(line_end, kDetailTextLength);
  std::string quoted = "\"";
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
    int64_t number = place.Reader != nullptr ? place.Reader->LineNumber() : place.Line;
    if (number < 1) number = 1;  // nothing read yet, or an empty file
    line += place.File + ":" + std::to_string(number) + ": ";
  }
  if (place.Cave > 0) line += "cave " + std::to_string(place.Cave) + ": ";
  line += what;
  if (what.empty() && !line.empty()) line.resize(line.size() - 2);  // no ": " at the end
  return line;
}

void ReportWarning(int code, std::string_view what) {
  // One buffer for every warning, kept from one to the next: a run can give many thousands.
  static std::string line;
  line.assign("Warning: ");
  line += WarningText(code);
  ConsoleWriteLine(line);
  LogWriteLine(line);
  if (!Settings.MessageDetails) return;
  const std::string detail = DetailLine(what);
  ConsoleWriteLine(detail);
  LogWriteLine(detail);
}

void ReportError(int code, std::string_view what) {
  std::string line = "Error: ";
  line += ErrorText(code);
  ConsoleWriteLine(line);
  std::string detail;
  if (Settings.MessageDetails) {
    detail = DetailLine(what);
    ConsoleWriteLine(detail);
  }
  ConsoleWriteLine("Press ENTER to exit.");
  LogWriteLine(line);
  if (Settings.MessageDetails) LogWriteLine(detail);
  std::string discarded;
  ConsoleReadLine(discarded);
  throw FatalError{code};
}

void ReportErrorWithoutMemory(int code) {
  ConsoleWrite("Error: ");
  ConsoleWriteLine(ErrorText(code));
  ConsoleWriteLine("Press ENTER to exit.");
  LogWrite("Error: ");
  LogWriteLine(ErrorText(code));
  // The wait reads up to the line end and keeps nothing.
  if (console_output != nullptr) return;
  int ch;
  while ((ch = ReadStandardInputByte()) != EOF && ch != '\n') {
  }
}

void ResetMessages() {
  CloseLog();
  MessagePlace = MessagePlaceRecord();
  SetConsoleForTest(nullptr, {});
}

}  // namespace cavalith
