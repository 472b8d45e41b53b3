// What differs between the systems the program runs on: file identity, opening, creating and
// replacing files, the console, the command line and the signals of the process. Everything
// above this unit calls it without asking which system it runs on.
//
// Every name and text inside the program is a string of bytes, UTF-8 where it came from the
// system. On Windows this unit converts at the edges: names to UTF-16 for the system's wide
// functions (a name that is not valid UTF-8 is taken in the system's ANSI code page, so that old
// 8-bit files keep working), the command line and the typed name from UTF-16 to UTF-8.
#ifndef CAVALITH_DRIVER_PLATFORM_H_
#define CAVALITH_DRIVER_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cavalith {

// True when a name holds a NUL byte: the system would see only the name cut short there, so
// no such name is ever handed to it.
inline bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Opens the file name with the mode of std::fopen ("rb", "wb"); null with errno set when it
// cannot (see FailureReason).
std::FILE* OpenFile(const std::string& name, const char* mode);

// True when something of the name exists, a link itself counted (links not followed).
bool NameExists(const std::string& name);

// True when name leads to a folder (links followed).
bool IsFolder(const std::string& name);

// The system's reason for the failed file call that left errno at error_number, as the detail
// line of an error shows it ("No such file or directory"). On Windows the reason comes from the
// system's own error code of that call where there is one ("In use by another program"), never
// "Success".
std::string FailureReason(int error_number);

// A name as the standard library's paths take it, and back: the same bytes here; on Windows the
// path holds the name's UTF-16 form and gives it back as UTF-8.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

// The program's arguments after its own name, as UTF-8 on Windows (see main).
#ifdef _WIN32
std::vector<std::string> ArgumentsFromWide(int argc, const wchar_t* const* argv);
// The UTF-16 form of a name or text: from UTF-8 when it is valid UTF-8, else from the ANSI code
// page. With long_path, a name too long for the system's plain functions becomes an absolute
// name with the "\\?\" prefix, which they take at any length.
std::wstring WideFromName(const std::string& name, bool long_path);
std::string Utf8FromWide(const std::wstring& text);
// The UTF-16 form of a text for the console, which may mix UTF-8 names with the 8-bit texts of
// an old file: each run of valid UTF-8 from UTF-8, each run of other bytes from the ANSI code
// page.
std::wstring WideFromText(std::string_view text);
#endif

// Writes text to standard output, with a line end after it when line_end, and flushes it:
// through the wide console functions when it is a console on Windows, as bytes otherwise.
void WriteStandardOutput(std::string_view text, bool line_end = false);

// The next byte of standard input, EOF at its end. A console on Windows is read through the
// wide console functions, its characters handed on as UTF-8.
int ReadStandardInputByte();

// Identity of a file on its volume: two names with the same identity are one file.
struct FileId {
  uint64_t Volume = 0;
  uint64_t Index = 0;
  bool operator==(const FileId& other) const {
    return Volume == other.Volume && Index == other.Index;
  }
  bool operator<(const FileId& other) const {
    return Volume != other.Volume ? Volume < other.Volume : Index < other.Index;
  }
};

// The identity of the file a name leads to, links followed; false when there is no such file
// (or the name holds a NUL byte).
bool GetFileId(const std::string& name, FileId& id);

// True when this user may write the existing file name (links followed).
bool IsWritableFile(const std::string& name);

// Creates the new file name for writing as raw bytes; fails (null) when a file of that name
// exists already. When like names an existing file, the new one gets its permissions.
std::FILE* CreateNewFile(const std::string& name, const std::string& like);

// Creates a file without a name in folder, for writing as raw bytes: nothing is left of it when
// the process ends before NameUnnamedFile gives it a name. Null where the system or the file
// system has no such files; CreateNewFile serves then.
std::FILE* CreateUnnamedFile(const std::string& folder);

// Gives a file of CreateUnnamedFile the name name, which must not exist yet, once its bytes are
// written. False when it could not (the name exists, say); the file stays unnamed then.
bool NameUnnamedFile(std::FILE* file, const std::string& name);

// Gives the file from the name to, in one step, replacing a file of that name. False when it
// could not; from then still exists.
bool ReplaceFile(const std::string& from, const std::string& to);

// Where the file-name part of a path begins: after its last "/" (on Windows also after its last
// "\" or a drive's ":"); 0 for a name without a folder part.
size_t FileNamePartStart(const std::string& name);

// Removes the file name; false when it could not.
bool RemoveFile(const std::string& name);

// A number that no other running process has: it makes names of temporary files unique.
uint64_t ProcessNumber();

// Gives each of standard input, output and error that the program was started without the
// null device, so that the first file the run opens cannot take a standard stream's place.
void OpenMissingStandardStreams();

// Makes standard input, output and error pass bytes unchanged, with no line-end translation,
// so that the console reads and writes the same bytes on every system.
void UseBinaryStandardStreams();

// A console that cannot be written, such as a pipe whose reader has gone, must not end the run.
void IgnoreBrokenPipe();

// On an interruption (SIGINT, SIGTERM, SIGHUP where the system has them) the file named by
// SetInterruptCleanup is removed, then the process ends as the signal would have ended it.
// An interruption the program was started to ignore stays ignored.
void InstallInterruptHandlers();

// The file to remove on an interruption; null for none. The text must stay unchanged and
// valid until the next call.
void SetInterruptCleanup(const char* name);

// The full path of the running program's own executable file, as the system tells it (links
// resolved; not from PATH or the command line), in UTF-8 on Windows. Empty when the system does
// not tell.
std::string RunningExecutablePath();

// How many processes share the program's console: 1 when the console was opened for the program
// alone (on Windows, a double-click or a drop onto the exe). 0 where there is no console or the
// system does not count (every POSIX system: a terminal always belongs to the shell that started
// the program, or to none).
uint32_t ConsoleProcessCount();

// True when standard input is an interactive console (or terminal), not a file or a pipe.
bool StandardInputIsConsole();

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_PLATFORM_H_
