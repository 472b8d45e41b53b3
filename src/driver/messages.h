// Messages, log and fatal errors: the console, the log file and the three report paths by code.
#ifndef CAVALITH_DRIVER_MESSAGES_H_
#define CAVALITH_DRIVER_MESSAGES_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace cavalith {

// The fatal path: thrown by ReportError after the message and the wait, caught only by the
// program's entry (and by tests), which then ends the run with exit status 1.
struct FatalError {
  int code;
};

// The open log file "Cavalith_v1-2.log"; null before OpenLog and after CloseLog.
extern std::FILE* LogStream;

// Name of the log file in the working directory.
inline constexpr const char* kLogFileName = "Cavalith_v1-2.log";

// Creates the log file (emptying an old one) and writes its header. Error 38 when it cannot, or
// when the log's name is one of the run's input files known so far (IsRunInputFile).
void OpenLog();
// Closes the log file.
void CloseLog();

// Writes text to the console as it stands and flushes it.
void ConsoleWrite(std::string_view text);
// Writes text and a line end to the console.
void ConsoleWriteLine(std::string_view text);
// Reads one line from standard input into line, without its line end (a CR right before the LF
// is dropped). Returns false, with line empty, when standard input had already ended.
bool ConsoleReadLine(std::string& line);
// Writes text and a line end to the log and flushes it. Failed writes go unnoticed.
void LogWriteLine(std::string_view text);

// Information by code: the text to the console, then the same line to the log.
void ReportInfo(int code);
// Warning by code: "Warning: " and the text to the console, then the same line to the log.
void ReportWarning(int code);
// Error by code: "Error: " and the text, then "Press ENTER to exit." to the console, the error
// line to the log, waits for one line of standard input, then throws FatalError. Never returns.
[[noreturn]] void ReportError(int code);

// The fixed text of a message, for tests and documentation; empty for an unused code.
std::string_view WarningText(int code);
std::string_view ErrorText(int code);

// Sends console output into *output (appended) and takes console input from input, instead of
// the real standard streams; output null puts the real streams back.
void SetConsoleForTest(std::string* output, std::string_view input);

// Closes the log and puts the console back to the real standard streams.
void ResetMessages();

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_MESSAGES_H_
