// What differs between the systems the program runs on: file identity, opening, creating and
// replacing files, the console, the command line and the signals of the process. Everything
// above this unit calls it without asking which system it runs on.
//
// Every name and text inside the program is a string of bytes, UTF-8 where it came from the
// system. On Windows this unit converts at the edges: names to UTF-16 for the system's wide
// functions (a name that is not valid UTF-8 is taken in the system's ANSI code page, so that old
// 8-bit files keep working), the command line and the typed name from UTF-16 to UTF-8.
#ifndef CAVALITH_BASE_PLATFORM_H_
#define CAVALITH_BASE_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cavalith {

// True when a name holds a NUL byte: the system would see only the name cut short there, so
// no such name is ever handed to it.
inline bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Why a call failed, as a value: the one form in which every fallible call of the ground floor
// answers (returned by a call, held by an object such as an output or a reader). Empty (false)
// when all went well. Else the system's own code for it, a reason of the program's own in
// words, or both (the words then tell it). The code: on POSIX the errno value that the failed
// call left; on Windows the system's error code of that very call, or, for a failure that only
// the C library or this unit tells (a folder opened as a file, a name with a NUL byte), its
// errno value marked as the program's own. Nothing is kept on the side; the text is made once,
// by FailureReason, where the failure is reported.
class Failure {
 public:
  Failure() = default;
  explicit Failure(int code) : code_(code) {}
  explicit Failure(std::string_view reason, int code = 0) : code_(code), reason_(reason) {}
  int Code() const { return code_; }
  // The program's own words for it; empty when the system's code tells it.
  const std::string& Text() const { return reason_; }
  explicit operator bool() const { return code_ != 0 || !reason_.empty(); }
  friend bool operator==(const Failure& a, const Failure& b) {
    return a.code_ == b.code_ && a.reason_ == b.reason_;
  }

 private:
  int code_ = 0;
  std::string reason_;
};

// The reason's text of a failure, as the detail line of an error shows it: its own words, or
// the system's for its code ("No such file or directory"; on Windows "In use by another
// program" where the system's code says so), the same words on every system where the reason
// is the same.
std::string FailureReason(const Failure& failure);

// The failures that the program tells apart or finds itself, in the system's codes.
Failure NoSuchFileError();    // "No such file or directory"
Failure IsAFolderError();     // "Is a directory"
Failure AccessDeniedError();  // "Permission denied"
Failure InvalidNameError();   // a name the system cannot take ("Invalid argument")
// True when error says that there is no file of the name (nor, perhaps, its folder).
bool IsNoSuchFile(const Failure& error);
// True when error says that the system refused the call to this user.
bool IsAccessDenied(const Failure& error);
// The failure of the C library's stream call (fwrite, fflush, fclose) that has just failed; to
// be taken at once, before any other call.
Failure LastStreamError();

// Opens the file name with the mode of std::fopen ("rb", "wb") into file; null and the reason
// when it cannot.
Failure OpenFile(const std::string& name, const char* mode, std::FILE*& file);

// What an open stream reads from.
enum class StreamKind { kRegular, kDirectory, kOther };
// Sets kind to what the open stream f reads from; the reason when the system cannot tell.
Failure GetStreamKind(std::FILE* f, StreamKind& kind);
// Sets position to the read position of f in bytes from the start.
Failure StreamPosition(std::FILE* f, int64_t& position);
// Moves the read position of f to position (from StreamPosition).
Failure SetStreamPosition(std::FILE* f, int64_t position);

// True when something of the name exists, a link itself counted (links not followed).
bool NameExists(const std::string& name);

// True when name leads to a folder (links followed).
bool IsFolder(const std::string& name);

// A name as the standard library's paths take it: the same bytes here; on Windows the path
// holds the name's UTF-16 form.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

// The program's arguments, its own name first, each as UTF-8, from argc and argv as main has
// them; argc becomes their count. On POSIX argv itself, nothing allocated (a run under a memory
// limit must reach the room it holds back for its report first). On Windows read from the
// system's own command line in UTF-16, so that names in any letters come through whatever the
// console's code page, and held for the rest of the process; null when there is no memory
// for them.
const char* const* ProgramArguments(int& argc, char** argv);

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

// What a place holds, as one look found it.
// kLink: a symbolic link that is itself to be replaced (see LookAtName), leading to a regular
// file (whose identity and permissions the place holds) or to nothing.
// kForeignLink: a symbolic link on the way that lies in a sticky, world-writable folder and
// belongs neither to that folder's owner nor to this user: such a link is never followed (the
// kernel's protection of shared folders would not let another user follow it either).
// kForeignSpecial: a pipe, device or socket at the name of the same kind, never opened.
enum class FileKind { kNone, kRegular, kDirectory, kOther, kLink, kForeignLink, kForeignSpecial };

// One entry of a folder: its name in the folder and what it leads to, links followed (kRegular,
// kDirectory, kOther for a pipe, socket or device; kNone for a link that leads nowhere or an
// entry the system cannot look at).
struct FolderEntry {
  std::string Name;
  FileKind Kind = FileKind::kNone;
};

// Sets entries to the entries of the folder name, "." and ".." left out, in no order; the
// reason when the folder cannot be read. Nothing is opened but the folder.
Failure ListFolder(const std::string& name, std::vector<FolderEntry>& entries);

// Makes the folder name, whose folder must exist; success too when a folder is there already.
Failure MakeFolder(const std::string& name);

// Where a name leads, found by one look (LookAtName): the folder the file lies in, held open,
// and the file's name within that folder. Every later step works through these two, so what
// happens to the path afterwards (a link turned elsewhere, a folder renamed) cannot send a
// write anywhere else.
struct FilePlace {
  int Folder = -1;         // the folder held open; -1: the working folder (POSIX only)
  std::string FolderName;  // the folder's path with its separator; empty: the working folder
  std::string Leaf;        // the file's name within the folder
  FileKind Kind = FileKind::kNone;
  FileId Id;          // of the file found (0 for kNone and a link to nothing)
  uint32_t Mode = 0;  // its permission bits
};

// Finds where name leads, following symbolic links, and what is there; the reason when it
// cannot. A place with Kind kNone is a name that does not exist yet; one with Kind
// kForeignLink or kForeignSpecial holds no folder and names what was not followed or opened.
// With replace_link, a link at the name's last step that leads to a regular file or to nothing
// is not followed further: the place is the link itself (kLink), to be replaced by a new file.
Failure LookAtName(const std::string& name, FilePlace& place, bool replace_link = false);

// Lets go of the folder a place holds.
void ReleasePlace(FilePlace& place);

// True when this user may write the file at place.
bool IsPlaceWritable(const FilePlace& place);
// The identity of what place's name in its folder names now (on POSIX a link there not
// followed); false when it names nothing.
bool GetPlaceFileId(const FilePlace& place, FileId& id);

// Opens the device or pipe found at place for writing in place, into file; null and the reason
// when it cannot, when what is there now is another file than the one found, or when it is a
// pipe that nobody reads (at once: the open does not wait for a reader).
Failure OpenInPlace(const FilePlace& place, std::FILE*& file);

// A new file in the folder of a place, made by CreateFileBeside and named by PutInPlace.
struct NewFile {
  std::FILE* File = nullptr;
  bool Unnamed = false;   // without a name until PutInPlace, where the system has such files
  std::string Temporary;  // its temporary name in the folder, while it has one
  FileId Id;              // the identity of the file made
  int Cleanup = -1;       // its slot in the interruption's cleanup (see InstallInterruptHandlers)
  int Lock = -1;          // POSIX: a handle holding the file's lock while it is new
};

// Makes the new file for place, with the permissions of the file found there (Kind kRegular)
// or those of any new file. Where the system allows, the file has no name until PutInPlace, so
// that nothing is left of it when the process ends before; otherwise it gets a temporary name
// ".NAME.NUMBER.tmp" (a short one of its own where that would be too long), which an
// interruption removes.
Failure CreateFileBeside(const FilePlace& place, NewFile& file);

// Tells the system that the new file will hold size bytes, before any is written, on a file
// system where making room for them at once costs less than finding it block by block as the
// writes come in (ext4); nothing elsewhere. Only a hint: the file's length stays what the
// writes make it, and a write that then finds no room fails as it would have.
void ReserveFileSpace(NewFile& file, uint64_t size);

// Gives the new file, flushed, place's name, replacing whatever entry is there: the entry
// only, never the contents of another file.
Failure PutInPlace(const FilePlace& place, NewFile& file);

// Closes a new file that is not to be named and removes the name it has, if any.
void DiscardNewFile(const FilePlace& place, NewFile& file);

// Removes the temporary files that earlier runs of this user left for place's name in its
// folder: ".NAME.NUMBER.tmp" that is surely stale, in every PID namespace (on POSIX: a live
// run holds a lock on each of its new files, and only a file whose lock can be taken is
// removed). What cannot be removed stays. Nothing on Windows.
void RemoveStaleTemporaries(const FilePlace& place);

// Runs start, which starts threads, with the interruptions blocked for those threads, so that
// an interruption is always handled by the calling thread; its own mask stays as it was.
void StartThreadsWithoutInterrupts(const std::function<void()>& start);

// Where the file-name part of a path begins: after its last "/" (on Windows also after its last
// "\" or a drive's ":"); 0 for a name without a folder part.
size_t FileNamePartStart(const std::string& name);

// Gives each of standard input, output and error that the program was started without the
// null device, so that the first file the run opens cannot take a standard stream's place.
void OpenMissingStandardStreams();

// Makes standard input, output and error pass bytes unchanged, with no line-end translation,
// so that the console reads and writes the same bytes on every system.
void UseBinaryStandardStreams();

// A console that cannot be written, such as a pipe whose reader has gone, must not end the run.
void IgnoreBrokenPipe();

// A write beyond the process's file-size limit must fail as a write (EFBIG), not end the run.
void IgnoreFileSizeLimitSignal();

// On an interruption (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break, the console
// closed) the temporary name of every new file in progress (CreateFileBeside, PutInPlace) is
// removed, then the process ends as the signal would have ended it. An interruption the program
// was started to ignore stays ignored.
//
// The names are kept in the cleanup table, the one process-wide state of this unit that must be
// process-wide (the handler finds nothing else): a fixed table of 64 slots, one per new file in
// flight, so that outputs written on several threads at once are each removed. Each step that
// makes, renames or removes a temporary name enters it in the table, or takes it out, in the
// same step, the interruptions held back meanwhile (on POSIX blocked for the thread; on Windows
// under the lock that the console handler takes): a temporary name exists only while its
// removal is armed. A 65th new file at once is refused. (The stale sweep's scanned folders
// and ReserveFileSpace's last volume are caches of the process, under a lock of their own; the
// handler needs neither.)
void InstallInterruptHandlers();

// The full path of the running program's own executable file, as the system tells it (links
// resolved; not from PATH or the command line), in UTF-8 on Windows. Empty when the system does
// not tell.
std::string RunningExecutablePath();

// The folder of the installed data files for the program installed as executable (a full
// path), with a closing separator: on POSIX "share/cavalith/" in the folder above the
// executable's own (/usr/bin/cavalith: /usr/share/cavalith/), or, where there is none but the
// executable's own folder holds one, that (the build tree: build/share/cavalith/ beside
// build/cavalith); on Windows the executable's own folder, where everything lies beside
// cavalith.exe.
std::string DataFolderBeside(const std::string& executable);

// How many processes share the program's console: 1 when the console was opened for the program
// alone (on Windows, a double-click or a drop onto the exe). 0 where there is no console or the
// system does not count (every POSIX system: a terminal always belongs to the shell that started
// the program, or to none).
uint32_t ConsoleProcessCount();

// True when standard input is an interactive console (or terminal), not a file or a pipe.
bool StandardInputIsConsole();

// True for the option by which the system's own programs are asked for their help, beside
// "--help": "/?" on Windows; none elsewhere.
bool IsSystemHelpOption(const std::string& argument);

// The names that a NAME of a collection stands for. On Windows, whose console hands "*" and "?"
// on as they stand, a name whose last part holds them gives the names of the entries of its
// folder that the last part matches (not "." and ".."), in byte order; a pattern that matches
// nothing, and any other name, give the name itself. Elsewhere, where the shell has expanded
// them, every name gives itself.
std::vector<std::string> ExpandNamePattern(const std::string& name);

// A file name in the form in which the system tells names apart: as it stands here; on Windows,
// whose file systems ignore case, in small letters.
std::string FileNameKey(const std::string& name);

// The processors this process may run on (its affinity: `taskset`, a container's CPU set, the
// process affinity mask on Windows), at least 1; the machine's count where the system does not
// tell. (As many as PlatformFaults say, when a test says so.)
size_t UsableProcessorCount();

// --- The preview server's sockets and the watch over its inputs ---

// A socket of the system (a file descriptor on POSIX, a SOCKET on Windows); kNoSocket: none.
using SocketHandle = int64_t;
inline constexpr SocketHandle kNoSocket = -1;

// Makes a socket that listens on 127.0.0.1 (never on every address) at port, 0 for any free one,
// into listener, and sets bound_port to the port it listens on. Its connections are taken
// without waiting (AcceptConnection). The reason when it cannot: IsAddressInUse tells a port
// that another program (or another run) holds.
Failure ListenOnLoopback(uint16_t port, SocketHandle& listener, uint16_t& bound_port);
// True when error says that the address asked for is in use.
bool IsAddressInUse(const Failure& error);
// Takes the next connection waiting at listener, without waiting: connection is kNoSocket when
// none waits. The connection reads and writes without waiting too (ReceiveSome, SendSome).
Failure AcceptConnection(SocketHandle listener, SocketHandle& connection);
// Connects to 127.0.0.1 at port, waiting; the connection reads and writes waiting for the other
// end. For a client of the server: the tests and the benchmarks.
Failure ConnectToLoopback(uint16_t port, SocketHandle& connection);
// Reads at most size bytes of socket into buffer; received is 0 without a failure when the
// other end has closed the connection. WouldBlock(error): nothing to read now.
Failure ReceiveSome(SocketHandle socket, char* buffer, size_t size, size_t& received);
// Writes at most size bytes to socket; sent says how many it took. WouldBlock(error): none now.
Failure SendSome(SocketHandle socket, const char* data, size_t size, size_t& sent);
// True when error only says that the call would have had to wait.
bool WouldBlock(const Failure& error);
void CloseSocket(SocketHandle socket);

// One socket that WaitForSockets watches, and what it found.
struct SocketWait {
  SocketHandle Socket = kNoSocket;
  bool Read = false;   // wait for something to read (or a connection to take)
  bool Write = false;  // wait for room to write
  bool Readable = false;
  bool Writable = false;
  bool Broken = false;  // the connection failed or the other end hung up
};
// Waits at most timeout_ms milliseconds until one of the sockets is ready as asked; an
// interruption by a signal counts as a wait that ended without any.
Failure WaitForSockets(std::vector<SocketWait>& waits, int timeout_ms);

// A watch over some files by their names: tells when one of them is written, replaced (a new
// file renamed over it, as editors save), made or removed. On Linux the system says so
// (inotify on the files' folders); elsewhere, and where the system refuses, the names are
// looked at every tenth of a second.
class NameWatch {
 public:
  NameWatch();
  ~NameWatch();
  NameWatch(const NameWatch&) = delete;
  NameWatch& operator=(const NameWatch&) = delete;

  // Watches names from now on, instead of those watched before.
  void Watch(const std::vector<std::string>& names);
  // Waits at most timeout_ms milliseconds for a change of a watched file; true when one came.
  bool WaitForChange(int timeout_ms);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether one more worker thread may be started: true, unless a test has made the platform
// refuse it (PlatformFaults). The system's own refusal comes as std::system_error.
bool StartWorkerThread();

// What a new file meets on purpose when a test asks for it (PlatformFaults): the cleanup table
// refuses its slot (as when all 64 are held), or its making fails with the system's "Resource
// temporarily unavailable", "No space left on device" or "Too many open files".
enum class NewFileFault { kNone, kNoCleanupSlot, kTryAgain, kNoSpace, kTooManyFiles };

// The failures a test makes the platform meet on purpose, in the manner of a table of the
// system's calls that a test replaces: set for the process with SetPlatformFaults, in force for
// every run until set again (a default PlatformFaults: none). Held in atomics: threads may meet
// them at once. Nothing of the program sets them.
struct PlatformFaults {
  size_t Processors = 0;      // processors UsableProcessorCount reports; 0: the system's count
  int ThreadsThatStart = -1;  // worker threads that start before every later one is refused
                              // (StartWorkerThread); -1: every one
  NewFileFault Fault = NewFileFault::kNone;  // what the FaultAt-th new file from now meets
  int FaultAt = 0;                           // 1: the next new file; 0: none
};
void SetPlatformFaults(const PlatformFaults& faults);
// The fault that the new file being made now meets (counting it), kNone for most; and the
// system's errno value for a fault of the making.
NewFileFault TakeNewFileFault();
int NewFileFaultErrno(NewFileFault fault);
// The processors that PlatformFaults report; 0: none set.
size_t InjectedProcessorCount();

}  // namespace cavalith

#endif  // CAVALITH_BASE_PLATFORM_H_
