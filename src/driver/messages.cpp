// Messages, log and fatal errors.
#include "driver/messages.h"

#include <iterator>

#include "cavefile/game_properties.h"
#include "driver/output_files.h"

namespace cavalith {

std::FILE* LogStream = nullptr;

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
};

// Information 13 is the only information; it names the game just read.
constexpr int kInfoGameName = 13;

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
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void ConsoleWriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  ConsoleWrite(line);
}

bool ConsoleReadLine(std::string& line) {
  line.clear();
  bool any = false;
  if (console_output != nullptr) {
    if (console_input_pos >= console_input.size()) return false;
    size_t end = console_input.find('\n', console_input_pos);
    if (end == std::string::npos) end = console_input.size();
    line = console_input.substr(console_input_pos, end - console_input_pos);
    console_input_pos = end + 1;
    any = true;
  } else {
    int ch;
    while ((ch = std::getc(stdin)) != EOF) {
      any = true;
      if (ch == '\n') break;
      line += static_cast<char>(ch);
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void LogWriteLine(std::string_view text) {
  if (LogStream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), LogStream);
  std::fputc('\n', LogStream);
  std::fflush(LogStream);
}

void OpenLog() {
  // The log is emptied as it is created: never when it is one of the run's input files.
  if (IsRunInputFile(kLogFileName)) ReportError(38);
  LogStream = std::fopen(kLogFileName, "w");
  if (LogStream == nullptr) ReportError(38);
  LogWriteLine("Cavalith v 1.2 - Logfile");
  LogWriteLine("========================================");
  LogWriteLine("");
}

void CloseLog() {
  if (LogStream != nullptr) std::fclose(LogStream);
  LogStream = nullptr;
}

void ReportInfo(int code) {
  std::string line;
  if (code == kInfoGameName) line = "Name of BD game: " + GameInfo.GameName + ".";
  ConsoleWriteLine(line);
  LogWriteLine(line);
}

void ReportWarning(int code) {
  std::string line = "Warning: ";
  line += WarningText(code);
  ConsoleWriteLine(line);
  LogWriteLine(line);
}

void ReportError(int code) {
  std::string line = "Error: ";
  line += ErrorText(code);
  ConsoleWriteLine(line);
  ConsoleWriteLine("Press ENTER to exit.");
  LogWriteLine(line);
  std::string discarded;
  ConsoleReadLine(discarded);
  throw FatalError{code};
}

void ResetMessages() {
  CloseLog();
  SetConsoleForTest(nullptr, {});
}

}  // namespace cavalith
