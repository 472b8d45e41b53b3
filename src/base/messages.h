// Messages, log and fatal errors: the console, the log file and the three report paths by code.
#ifndef CAVALITH_BASE_MESSAGES_H_
#define CAVALITH_BASE_MESSAGES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cavalith {

// The error codes; each has its text in the table of error texts beside ReportError.
enum ErrorCode : int {
  kErrorItemNotFound = 0,
  kErrorItemSize = 1,
  kErrorColorsNotFound = 2,
  kErrorNoGameName = 3,
  kErrorNoCaves = 4,
  kErrorInputFileNotFound = 5,
  kErrorGraphicsFileNotFound = 6,
  kErrorFileTagNotFound = 7,
  kErrorFileEndTagNotFound = 8,
  kErrorGameTagNotFound = 9,
  kErrorGameEndTagNotFound = 10,
  kErrorPictureFailed = 11,
  kErrorCaveEndTagNotFound = 12,
  kErrorMapEndTagNotFound = 14,
  kErrorNoEmptyLine = 15,
  kErrorUnexpectedEndOfFile = 16,
  kErrorObjectsEndTagNotFound = 18,
  kErrorRectangleCorner = 19,
  kErrorFillRectCorner = 20,
  kErrorImpossibleLine = 21,
  kErrorEndOfLine = 22,
  kErrorTemplateNotFound = 23,
  kErrorPageFailed = 24,
  kErrorCavesBeginNotFound = 25,
  kErrorCavesEndNotFound = 26,
  kErrorHtmlBeginNotFound = 28,
  kErrorHtmlEndNotFound = 29,
  kErrorAlwaysUseDefaultColorsValue = 30,
  kErrorConvertAllLevelsValue = 31,
  kErrorMakeHtmlValue = 32,
  kErrorColorModificationModeValue = 34,
  kErrorLevelModeValue = 35,
  kErrorDefaultColorSetShort = 36,
  kErrorPreferencesNotFound = 37,
  kErrorLogFailed = 38,
  kErrorPictureFormatValue = 39,
  kErrorOutOfMemory = 40,
  kErrorMessageDetailsValue = 41,
  kErrorUtf16TextFile = 42,
};

// The fatal path: thrown by ReportError after the message and the wait, caught only by the
// program's entry (and by tests), which then ends the run with exit status 1.
struct FatalError {
  int code;
};

// The open log file "Cavalith_v1-2.log"; null before OpenLog and after CloseLog.
extern std::FILE* LogStream;

// Name of the log file in the working directory.
inline constexpr const char* kLogFileName = "Cavalith_v1-2.log";

// Closes the log file.
void CloseLog();

// Writes text to the console as it stands and flushes it.
void ConsoleWrite(std::string_view text);
// Writes text and a line end to the console.
void ConsoleWriteLine(std::string_view text);
// Reads one line from standard input into line, without its line end (a CR right before the LF
// is dropped; a CR at the very end of the input, with no LF after it, is kept). Returns false,
// with line empty, when standard input had already ended.
bool ConsoleReadLine(std::string& line);
// Writes text and a line end to the log and flushes it. Failed writes go unnoticed.
void LogWriteLine(std::string_view text);

class LineReader;

// Where the program stands in its inputs, for the detail line that follows every warning and
// error when the preference MessageDetails is on. The line reader of the file being read keeps
// the file and its line current; the stages set the cave they are in.
struct MessagePlaceRecord {
  const LineReader* Reader = nullptr;   // the reader of the file being read; null: none
  const int64_t* ReaderLine = nullptr;  // that reader's count of the lines read so far
  std::string File;                     // that file's name as it was opened, or a file set by hand
  int64_t Line = 0;                     // the line of File when no reader counts it; 0: none
  int32_t Cave = 0;                     // the cave being read or written, from 1; 0: outside caves
  int32_t Column = 0;                   // the map column being converted, from 1
  std::string FaultFile;                // a file that could not be opened or created ...
  std::string FaultReason;              // ... and the reason the system gave for it
};

extern MessagePlaceRecord MessagePlace;

// The file that reader has opened is now the one being read (see MessagePlaceRecord); line is
// where the reader counts the lines it has read.
void EnterFile(const LineReader* reader, const int64_t* line, const std::string& name);
// reader has closed its file; the place forgets it when it was the one being read.
void LeaveFile(const LineReader* reader);
// Keeps the place at line of the file being read, whatever its reader reads next: for a fault
// found after reading on (a whole template, the rest of the preferences).
void HoldLine(int64_t line);
// Notes that name could not be opened or created, with the reason (FailureReason of the
// system's failure, or a reason of the program's own). The error reported next names the file
// and the reason in its detail line instead of a place.
void NoteFileFault(const std::string& name, std::string_view reason);
// The reason given for an output file that would overwrite one of the run's input files.
inline constexpr std::string_view kInputFileReason = "is an input file of this run";

// The offending text of a detail line: in double quotes, bytes as they stand, cut after
// kDetailTextLength bytes (at a character's start) or at a line end, and then marked "...".
std::string Quoted(std::string_view text);
inline constexpr size_t kDetailTextLength = 40;
// What a detail line says when the fault is the end of the file.
inline constexpr std::string_view kEndOfFile = "end of file";
// The detail line for a message about what: "FILE: REASON" after NoteFileFault, otherwise
// "FILE:LINE: cave N: WHAT", each part only when known.
std::string DetailLine(std::string_view what);

// What the messages take from the run. The run sequence hands it down before the log is opened;
// until then, and with nothing handed down, no detail lines are written.
struct MessageSettingsRecord {
  const bool* Details = nullptr;          // the MessageDetails setting: a detail line or none
  const std::string* GameName = nullptr;  // the game's name, for information 13
  void (*ReadDetailsAhead)() = nullptr;   // reads that setting alone, before the settings are
                                          // read, for an error met that early
};
extern MessageSettingsRecord MessageSettings;

// Whether a detail line follows each message (MessageSettingsRecord::Details).
bool DetailsOn();
// Reads the MessageDetails setting ahead through MessageSettings, when it has a reader for it.
void ReadDetailsAhead();

// The code of the information that names the game.
inline constexpr int kInfoGameName = 13;

// Information by code: the text to the console, then the same line to the log. Information 13
// names the game (MessageSettingsRecord::GameName), information 14 the file subject.
void ReportInfo(int code, std::string_view subject = {});
// Warning by code: "Warning: " and the text to the console, then the same line to the log.
// With MessageDetails on, the detail line about what (DetailLine) follows on both.
void ReportWarning(int code, std::string_view what = {});
// Error by code: "Error: " and the text (with MessageDetails on, then the detail line about
// what), then "Press ENTER to exit." to the console, the same lines but the last to the log,
// waits for one line of standard input, then throws FatalError. Never returns.
[[noreturn]] void ReportError(int code, std::string_view what = {});

// Error by code as ReportError gives it without a detail line, for a run that has no memory at
// all: nothing here needs any, and it returns instead of throwing.
void ReportErrorWithoutMemory(int code);

// The fixed text of a message, for tests and documentation; empty for an unused code.
std::string_view WarningText(int code);
std::string_view ErrorText(int code);

// Sends console output into *output (appended) and takes console input from input, instead of
// the real standard streams; output null puts the real streams back.
void SetConsoleForTest(std::string* output, std::string_view input);

// Closes the log and puts the console back to the real standard streams.
void ResetMessages();

}  // namespace cavalith

#endif  // CAVALITH_BASE_MESSAGES_H_
