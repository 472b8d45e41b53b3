// What the program needs of the system, on Windows.
#include "base/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// Before windows.h, which would bring in the old sockets otherwise.
#include <windows.h>
#include <winsock2.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "base/platform_names.h"
#include "base/platform_windows.h"

namespace cavalith {

size_t FileNamePartStart(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) return slash + 1;
  // "C:name" names a file in the current folder of drive C.
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 2 : 0;
}

namespace {

// A failure that the C library or this unit tells by an errno value, not the system by its own
// code: marked by the bit that the system leaves to programs (no system code has it).
constexpr int kProgramOwn = 1 << 29;

Failure OwnError(int error_number) { return Failure(kProgramOwn | error_number); }

// The failure of the system's call just made, by its own code.
Failure LastError() { return Failure(static_cast<int>(::GetLastError())); }

bool IsFileExists(const Failure& error) {
  return error.Code() == ERROR_FILE_EXISTS || error.Code() == ERROR_ALREADY_EXISTS;
}

// The reason's text of a system error code: the words of the other systems where the reason
// is the same, so that a detail line reads alike everywhere; the system's own message otherwise.
std::string ReasonOfSystemError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return "In use by another program";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "File exists";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "Invalid file name";
    case ERROR_DIRECTORY: return "Not a directory";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    case ERROR_CANT_RESOLVE_FILENAME: return "Too many levels of symbolic links";
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEACCES: return "Permission denied";
    default: break;
  }
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) ::LocalFree(text);
  // One line, without the full stop and the line end the system's messages end with.
  const size_t line_end = message.find_first_of(L"\r\n");
  if (line_end != std::wstring::npos) message.resize(line_end);
  while (!message.empty() && (message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "System error " + std::to_string(code);
  return Utf8FromWide(message);
}

// The reason's text of an errno value, in the other systems' words (the C library's own differ
// in places, and say "Success" for none).
std::string ReasonOfErrno(int error_number) {
  switch (error_number) {
    case 0:
    case EIO: return "Input/output error";
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case EISDIR: return "Is a directory";
    case ENOTDIR: return "Not a directory";
    case EINVAL: return "Invalid argument";
    case ENAMETOOLONG: return "File name too long";
    case ENOSPC: return "No space left on device";
    case ENOMEM: return "Cannot allocate memory";
    case EMFILE: return "Too many open files";
    case EFBIG: return "File too large";
    case ELOOP: return "Too many levels of symbolic links";
    case EROFS: return "Read-only file system";
    default: return std::strerror(error_number);
  }
}

bool IsConsole(DWORD which) {
  DWORD mode;
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Names at least this long go to the system with the long-name prefix: the plain functions
// take at most MAX_PATH characters with the last NUL, folders 12 fewer.
constexpr size_t kLongName = MAX_PATH - 12;

// The cleanup table (see InstallInterruptHandlers), under one lock with the console handler:
// the handler runs on a thread of its own, and each step that makes, renames or removes a
// temporary name does so together with its entry while it holds the lock, so that the handler
// never comes between the two. One slot per new file in flight.
constexpr int kCleanupSlots = 64;

struct CleanupSlot {
  bool held = false;   // a new file's
  bool armed = false;  // name exists, in its UTF-16 form for the handler
  std::wstring name;
};

SRWLOCK cleanup_lock = SRWLOCK_INIT;
CleanupSlot cleanup_slots[kCleanupSlots];

// The lock held while it lives.
class CleanupLocked {
 public:
  CleanupLocked() { ::AcquireSRWLockExclusive(&cleanup_lock); }
  ~CleanupLocked() { ::ReleaseSRWLockExclusive(&cleanup_lock); }
  CleanupLocked(const CleanupLocked&) = delete;
  CleanupLocked& operator=(const CleanupLocked&) = delete;
};

// Takes a free slot; -1 when every slot is held.
int HoldSlot() {
  CleanupLocked locked;
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (!cleanup_slots[i].held) {
      cleanup_slots[i].held = true;
      return i;
    }
  }
  return -1;
}

void FreeSlot(int& slot) {
  if (slot < 0) return;
  CleanupLocked locked;
  cleanup_slots[slot] = CleanupSlot();
  slot = -1;
}

// Ctrl+C, Ctrl+Break, the console window closed, logoff or shutdown: every file in progress is
// removed, then the default handling ends the process. The files can be removed while their
// threads still hold them open, as every output is opened with delete sharing. Nothing is
// allocated here. The lock is kept: each output waits at its next step until the process has
// ended.
BOOL WINAPI OnConsoleControl(DWORD) {
  ::AcquireSRWLockExclusive(&cleanup_lock);
  for (CleanupSlot& slot : cleanup_slots) {
    if (slot.armed) ::DeleteFileW(slot.name.c_str());
    slot.armed = false;
  }
  return FALSE;
}

}  // namespace

std::wstring WideFromName(const std::string& name, bool long_path) {
  std::wstring wide;
  if (name.empty()) return wide;
  const int length = static_cast<int>(name.size());
  UINT code_page = CP_UTF8;
  int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
  if (count <= 0) {
    code_page = CP_ACP;
    count = ::MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
  }
  if (count <= 0) return wide;
  wide.resize(count);
  ::MultiByteToWideChar(code_page, code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, name.data(),
                        length, wide.data(), count);
  if (!long_path || wide.size() < kLongName || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The prefix takes only a whole absolute name with "\" between its parts.
  const DWORD full_length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (full_length == 0) return wide;
  std::wstring full(full_length, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), full_length, full.data(), nullptr);
  if (got == 0 || got >= full_length) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

namespace {

// The length of the valid UTF-8 character at the start of text, 0 when it is none (a byte of
// an 8-bit text, an overlong form, a surrogate half, beyond U+10FFFF, cut short).
size_t Utf8CharLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return 1;
  size_t length;
  uint32_t code;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const uint32_t smallest = length == 3 ? 0x800 : 0x10000;
  if (length > 2 && code < smallest) return 0;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::wstring WideFromText(std::string_view text) {
  std::wstring wide;
  size_t pos = 0;
  while (pos < text.size()) {
    // A run of valid UTF-8, then a run of the bytes that are not, each converted as what it is.
    size_t end = pos;
    size_t length;
    while (end < text.size() && (length = Utf8CharLength(text.substr(end))) > 0) end += length;
    const UINT code_page = end > pos ? CP_UTF8 : CP_ACP;
    if (end == pos) {
      while (end < text.size() && Utf8CharLength(text.substr(end)) == 0) ++end;
    }
    const int size = static_cast<int>(end - pos);
    const int count = ::MultiByteToWideChar(code_page, 0, text.data() + pos, size, nullptr, 0);
    if (count > 0) {
      const size_t at = wide.size();
      wide.resize(at + count);
      ::MultiByteToWideChar(code_page, 0, text.data() + pos, size, wide.data() + at, count);
    }
    pos = end;
  }
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  std::string utf8;
  if (text.empty()) return utf8;
  const int length = static_cast<int>(text.size());
  const int count =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return utf8;
  utf8.resize(count);
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

const char* const* ProgramArguments(int& argc, char** argv) {
  // The C library's arguments hold the command line in the ANSI code page, which cannot hold
  // every letter: the system's own UTF-16 command line is split instead, as the C library
  // splits it. The program's own name stays as the C library has it.
  static std::vector<std::string> arguments;
  static std::vector<const char*> pointers;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return argv;
  try {
    arguments.assign(1, argc > 0 && argv[0] != nullptr ? argv[0] : "cavalith");
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    ::LocalFree(wide);
    return nullptr;
  }
  ::LocalFree(wide);
  argc = static_cast<int>(arguments.size());
  return pointers.data();
}

std::filesystem::path PathFromName(const std::string& name) {
  return std::filesystem::path(WideFromName(name, false));
}

std::string NameFromPath(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

Failure NoSuchFileError() { return Failure(ERROR_FILE_NOT_FOUND); }
Failure IsAFolderError() { return OwnError(EISDIR); }
Failure AccessDeniedError() { return Failure(ERROR_ACCESS_DENIED); }
Failure InvalidNameError() { return OwnError(EINVAL); }

bool IsNoSuchFile(const Failure& error) {
  switch (error.Code()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case kProgramOwn | ENOENT: return true;
    default: return false;
  }
}

bool IsAccessDenied(const Failure& error) {
  switch (error.Code()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case kProgramOwn | EACCES:
    case kProgramOwn | EPERM: return true;
    default: return false;
  }
}

Failure LastStreamError() { return OwnError(errno); }

// MinGW's ftello and fseeko take a 32-bit long there, wrong past 2 GiB.
Failure StreamPosition(std::FILE* f, int64_t& position) {
  position = ::_ftelli64(f);
  return position < 0 ? LastStreamError() : Failure();
}

Failure SetStreamPosition(std::FILE* f, int64_t position) {
  return ::_fseeki64(f, position, SEEK_SET) == 0 ? Failure() : LastStreamError();
}

std::string FailureReason(const Failure& error) {
  if (!error.Text().empty()) return error.Text();
  if ((error.Code() & kProgramOwn) != 0) return ReasonOfErrno(error.Code() & ~kProgramOwn);
  return ReasonOfSystemError(static_cast<DWORD>(error.Code()));
}

Failure OpenFile(const std::string& name, const char* mode, std::FILE*& file) {
  file = nullptr;
  if (HoldsNul(name)) return InvalidNameError();
  if (name.empty()) return NoSuchFileError();
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  // The C library's own open says little of why it failed; the system's code of the open says
  // more.
  ::SetLastError(ERROR_SUCCESS);
  file = ::_wfopen(WideFromName(name, true).c_str(), wide_mode.c_str());
  if (file != nullptr) return Failure();
  const DWORD code = ::GetLastError();
  return code != ERROR_SUCCESS ? Failure(static_cast<int>(code)) : OwnError(errno);
}

bool NameExists(const std::string& name) {
  // A link's own attributes: the link is not followed.
  return !HoldsNul(name) && !name.empty() &&
         ::GetFileAttributesW(WideFromName(name, true).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& name) {
  if (HoldsNul(name) || name.empty()) return false;
  // Backup semantics open a folder, links followed.
  const HANDLE handle = ::CreateFileW(WideFromName(name, true).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool folder = ::GetFileInformationByHandle(handle, &info) != 0 &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ::CloseHandle(handle);
  return folder;
}

Failure ListFolder(const std::string& name, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (HoldsNul(name) || name.empty()) return InvalidNameError();
  const size_t end = name.find_last_not_of("/\\");
  const std::string pattern = (end == std::string::npos ? name : name.substr(0, end + 1)) + "\\*";
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(WideFromName(pattern, true).c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // An empty folder (a drive's root) has no entry at all.
    return code == ERROR_FILE_NOT_FOUND && IsFolder(name) ? Failure()
                                                          : Failure(static_cast<int>(code));
  }
  do {
    const std::wstring leaf = found.cFileName;
    if (leaf == L"." || leaf == L"..") continue;
    // The system's files are regular files and folders, a link to a folder marked as a folder.
    const FileKind kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                              ? FileKind::kDirectory
                              : FileKind::kRegular;
    entries.push_back({Utf8FromWide(leaf), kind});
  } while (::FindNextFileW(search, &found));
  const DWORD code = ::GetLastError();
  ::FindClose(search);
  return code == ERROR_NO_MORE_FILES ? Failure() : Failure(static_cast<int>(code));
}

Failure MakeFolder(const std::string& name) {
  if (HoldsNul(name) || name.empty()) return InvalidNameError();
  if (::CreateDirectoryW(WideFromName(name, true).c_str(), nullptr)) return {};
  const DWORD code = ::GetLastError();
  return code == ERROR_ALREADY_EXISTS && IsFolder(name) ? Failure()
                                                        : Failure(static_cast<int>(code));
}

void WriteStandardOutput(std::string_view text, bool line_end) {
  static const bool console = IsConsole(STD_OUTPUT_HANDLE);
  if (!console) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (line_end) std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  std::wstring wide = WideFromText(text);
  if (line_end) wide += L'\n';
  DWORD written;
  ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), wide.data(), static_cast<DWORD>(wide.size()),
                  &written, nullptr);
}

int ReadStandardInputByte() {
  static const bool console = IsConsole(STD_INPUT_HANDLE);
  if (!console) return std::getc(stdin);
  // The console's characters of one read, as UTF-8, handed out a byte at a time.
  static std::string pending;
  static size_t next = 0;
  if (next >= pending.size()) {
    wchar_t buffer[1024];
    DWORD got = 0;
    if (!::ReadConsoleW(::GetStdHandle(STD_INPUT_HANDLE), buffer, 1024, &got, nullptr) ||
        got == 0) {
      return EOF;
    }
    // A character in two halves (a surrogate pair) split by the read's end gets its second.
    if (got < 1024 && buffer[got - 1] >= 0xD800 && buffer[got - 1] <= 0xDBFF) {
      DWORD more = 0;
      if (::ReadConsoleW(::GetStdHandle(STD_INPUT_HANDLE), buffer + got, 1, &more, nullptr)) {
        got += more;
      }
    }
    pending = Utf8FromWide(std::wstring(buffer, got));
    next = 0;
    if (pending.empty()) return EOF;
  }
  return static_cast<unsigned char>(pending[next++]);
}

bool GetFileId(const std::string& name, FileId& id) {
  if (HoldsNul(name)) return false;
  // No access rights are asked for: the handle only reads the file's identity. Backup semantics
  // let it open a folder too.
  const HANDLE handle = ::CreateFileW(WideFromName(name, true).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  if (!known) return false;
  id.Volume = info.dwVolumeSerialNumber;
  id.Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

namespace {

bool IsWritableFile(const std::string& name) {
  if (HoldsNul(name)) return false;
  const DWORD attributes = ::GetFileAttributesW(WideFromName(name, true).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// Creates the new file name for writing as raw bytes, into file; fails when a file of that name
// exists already. It takes the permissions of its folder.
Failure CreateNewFile(const std::string& name, std::FILE*& file) {
  file = nullptr;
  if (HoldsNul(name)) return InvalidNameError();
  const std::wstring wide = WideFromName(name, true);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    const Failure error = OwnError(errno);
    ::CloseHandle(handle);
    ::DeleteFileW(wide.c_str());
    return error;
  }
  file = ::_fdopen(fd, "wb");
  if (file != nullptr) return Failure();
  const Failure error = OwnError(errno);
  ::_close(fd);
  ::DeleteFileW(wide.c_str());
  return error;
}

// The rename by handle that replaces a file which is still open (where the holder lets it be
// removed), as POSIX systems rename: Windows 10 from 1607 on. Named here, as the compiler's
// headers give them only for a newer target.
constexpr int kFileRenameInfoEx = 22;
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames the file from over the file to, in one step, even while to is open; false where the
// system cannot.
bool RenameOverOpenFile(const std::wstring& from, const std::wstring& to) {
  const HANDLE handle = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const size_t bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // The flags take the place of ReplaceIfExists, in the same bytes.
  const DWORD flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  std::memcpy(info, &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(bytes);
  std::memcpy(info->FileName, to.data(), bytes);
  const bool renamed = ::SetFileInformationByHandle(
                           handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileRenameInfoEx), info,
                           static_cast<DWORD>(buffer.size())) != 0;
  ::CloseHandle(handle);
  return renamed;
}

// Gives the file from the name to, replacing a file of that name; from still exists when it
// could not. A file at to that another process holds open is replaced as on POSIX systems
// where its holder lets it be removed (as every run of this program does with its log and its
// outputs): by a rename over it where the system has that, else by moving it aside to a
// temporary name, which it keeps until its holder lets go, and removing it from there. The
// caller holds the cleanup lock: the moment between the two renames is never interrupted.
Failure ReplaceByRename(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return InvalidNameError();
  const std::wstring wide_from = WideFromName(from, true);
  const std::wstring wide_to = WideFromName(to, true);
  if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return Failure();
  }
  const DWORD code = ::GetLastError();
  if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) {
    return Failure(static_cast<int>(code));
  }
  if (RenameOverOpenFile(wide_from, wide_to)) return Failure();
  const size_t leaf = FileNamePartStart(to);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::wstring aside = WideFromName(
        to.substr(0, leaf) + TemporaryLeaf(to.substr(leaf), ProcessNumber(), 1000 + attempt), true);
    if (::MoveFileExW(wide_to.c_str(), aside.c_str(), 0) == 0) {
      const DWORD aside_code = ::GetLastError();
      if (aside_code == ERROR_ALREADY_EXISTS || aside_code == ERROR_FILE_EXISTS) continue;
      // Held without leave to be removed: in use by another program; or refused for a reason of
      // its own (a read-only file, the folder's permissions): the first reason stands.
      return Failure(
          static_cast<int>(aside_code == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : code));
    }
    if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0) == 0) {
      const Failure error = LastError();
      ::MoveFileExW(aside.c_str(), wide_to.c_str(), 0);  // the old file back at its name
      return error;
    }
    ::DeleteFileW(aside.c_str());  // gone once its holder lets go
    return Failure();
  }
  return Failure(static_cast<int>(code));
}

bool RemoveFile(const std::string& name) {
  return !HoldsNul(name) && ::DeleteFileW(WideFromName(name, true).c_str()) != 0;
}

}  // namespace

// The places of this system: a folder is held by its path, the simple way; the output's one
// look is the check of the name as it stands.
void ReleasePlace(FilePlace& place) { place = FilePlace(); }

Failure LookAtName(const std::string& name, FilePlace& place, bool) {
  ReleasePlace(place);
  if (HoldsNul(name)) return InvalidNameError();
  if (name.empty()) return NoSuchFileError();
  const size_t start = FileNamePartStart(name);
  place.FolderName = name.substr(0, start);
  place.Leaf = name.substr(start);
  if (place.Leaf.empty() || place.Leaf == "." || place.Leaf == "..") return IsAFolderError();
  const DWORD attributes = ::GetFileAttributesW(WideFromName(name, true).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const Failure error = LastError();
    return IsNoSuchFile(error) ? Failure() : error;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    place.Kind = FileKind::kDirectory;
  } else {
    place.Kind = (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? FileKind::kOther : FileKind::kRegular;
  }
  if (!GetFileId(name, place.Id)) place.Kind = FileKind::kOther;  // a device such as NUL
  return Failure();
}

bool IsPlaceWritable(const FilePlace& place) {
  return IsWritableFile(place.FolderName + place.Leaf);
}

bool GetPlaceFileId(const FilePlace& place, FileId& id) {
  return GetFileId(place.FolderName + place.Leaf, id);
}

Failure OpenInPlace(const FilePlace& place, std::FILE*& file) {
  return OpenFile(place.FolderName + place.Leaf, "wb", file);
}

Failure CreateFileBeside(const FilePlace& place, NewFile& file) {
  file = NewFile();
  const NewFileFault injected = TakeNewFileFault();
  file.Cleanup = injected == NewFileFault::kNoCleanupSlot ? -1 : HoldSlot();
  if (file.Cleanup < 0) return OwnError(EAGAIN);  // as many new files as the table holds
  if (injected != NewFileFault::kNone) {
    FreeSlot(file.Cleanup);
    file.Cleanup = -1;
    return OwnError(NewFileFaultErrno(injected));
  }
  Failure error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = TemporaryLeaf(place.Leaf, ProcessNumber(), attempt);
    std::wstring wide = WideFromName(place.FolderName + temporary, true);
    {
      // Made and armed in one step; a name that was taken is someone else's, and is not armed.
      CleanupLocked locked;
      error = CreateNewFile(place.FolderName + temporary, file.File);
      if (!error) {
        cleanup_slots[file.Cleanup].name.swap(wide);
        cleanup_slots[file.Cleanup].armed = true;
      }
    }
    if (!error) {
      file.Temporary = temporary;
      GetFileId(place.FolderName + temporary, file.Id);
      return Failure();
    }
    if (!IsFileExists(error)) break;
  }
  FreeSlot(file.Cleanup);
  return error;
}

void ReserveFileSpace(NewFile& file, uint64_t size) {
  // Nothing is asked: what a reservation would save or cost on Windows's file systems is not
  // measured.
  (void)file;
  (void)size;
}

Failure PutInPlace(const FilePlace& place, NewFile& file) {
  if (file.Temporary.empty()) return Failure();
  Failure error;
  {
    // Renamed, or removed when the rename fails, and disarmed in one step.
    CleanupLocked locked;
    error = ReplaceByRename(place.FolderName + file.Temporary, place.FolderName + place.Leaf);
    if (error) RemoveFile(place.FolderName + file.Temporary);
    if (file.Cleanup >= 0) cleanup_slots[file.Cleanup].armed = false;
  }
  FreeSlot(file.Cleanup);
  file.Temporary.clear();
  return error;
}

void DiscardNewFile(const FilePlace& place, NewFile& file) {
  if (file.File != nullptr) std::fclose(file.File);
  if (!file.Temporary.empty()) {
    CleanupLocked locked;
    RemoveFile(place.FolderName + file.Temporary);
    if (file.Cleanup >= 0) cleanup_slots[file.Cleanup].armed = false;
  }
  FreeSlot(file.Cleanup);
  file = NewFile();
}

// The stale temporary files of this system are left to the user.
void RemoveStaleTemporaries(const FilePlace&) {}

// The console handler runs on a thread of its own anyway (see OnConsoleControl).
void StartThreadsWithoutInterrupts(const std::function<void()>& start) { start(); }

void IgnoreFileSizeLimitSignal() {}

uint64_t ProcessNumber() { return ::GetCurrentProcessId(); }

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) >= 0) continue;
    const int null_fd = ::_open("NUL", _O_RDWR | _O_BINARY);
    if (null_fd < 0) continue;
    ::_dup2(null_fd, fd);
    ::_close(null_fd);
  }
}

void UseBinaryStandardStreams() {
  // Besides its line ends, a text-mode stream would end the input at a Ctrl+Z byte.
  for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
}

// No signal comes from a broken pipe here: the write fails, and failed console writes go
// unnoticed anyway.
void IgnoreBrokenPipe() {}

void InstallInterruptHandlers() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

// The running program's own file and its console, as the system tells them.
std::string DataFolderBeside(const std::string& executable) {
  return executable.substr(0, FileNamePartStart(executable));
}

std::string RunningExecutablePath() {
  // The path can be longer than MAX_PATH: the buffer grows until the whole path fits.
  std::vector<wchar_t> wide(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0) return {};
    if (length < wide.size()) {
      wide.resize(length);
      break;
    }
    if (wide.size() >= 32768) return {};  // no longer path exists
    wide.resize(wide.size() * 2);
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string path(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), path.data(), size,
                      nullptr, nullptr);
  return path;
}

uint32_t ConsoleProcessCount() {
  DWORD processes[2];
  return static_cast<uint32_t>(GetConsoleProcessList(processes, 2));
}

bool StandardInputIsConsole() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool IsSystemHelpOption(const std::string& argument) { return argument == "/?"; }

std::vector<std::string> ExpandNamePattern(const std::string& name) {
  const size_t start = FileNamePartStart(name);
  if (HoldsNul(name) || name.find_first_of("*?", start) == std::string::npos) return {name};
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(WideFromName(name, true).c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {name};
  do {
    const std::wstring leaf = found.cFileName;
    if (leaf == L"." || leaf == L"..") continue;
    names.push_back(name.substr(0, start) + Utf8FromWide(leaf));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  if (names.empty()) return {name};
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileNameKey(const std::string& name) {
  std::wstring wide = WideFromName(name, false);
  if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8FromWide(wide);
}

size_t UsableProcessorCount() {
  if (const size_t injected = InjectedProcessorCount(); injected > 0) return injected;
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    size_t count = 0;
    for (DWORD_PTR bits = process_mask; bits != 0; bits &= bits - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

namespace {

// Winsock once for the process, before its first socket; it stays until the process ends.
bool SocketsReady() {
  static const bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

Failure LastSocketError() { return Failure(::WSAGetLastError()); }

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool MakeNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

Failure ListenOnLoopback(uint16_t port, SocketHandle& listener, uint16_t& bound_port) {
  listener = kNoSocket;
  if (!SocketsReady()) return LastSocketError();
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return LastSocketError();
  // No other program may bind the same port beside this one (which SO_REUSEADDR would let it
  // do on Windows).
  const BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address = LoopbackAddress(port);
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, SOMAXCONN) != 0 || !MakeNonBlocking(s) ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const Failure error = LastSocketError();
    ::closesocket(s);
    return error;
  }
  bound_port = ntohs(address.sin_port);
  listener = static_cast<SocketHandle>(s);
  return Failure();
}

bool IsAddressInUse(const Failure& error) {
  return error.Code() == WSAEADDRINUSE || error.Code() == WSAEACCES;
}

Failure AcceptConnection(SocketHandle listener, SocketHandle& connection) {
  connection = kNoSocket;
  const SOCKET s = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    const int code = ::WSAGetLastError();
    return code == WSAEWOULDBLOCK || code == WSAECONNRESET ? Failure() : Failure(code);
  }
  if (!MakeNonBlocking(s)) {
    const Failure error = LastSocketError();
    ::closesocket(s);
    return error;
  }
  connection = static_cast<SocketHandle>(s);
  return Failure();
}

Failure ConnectToLoopback(uint16_t port, SocketHandle& connection) {
  connection = kNoSocket;
  if (!SocketsReady()) return LastSocketError();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return LastSocketError();
  const sockaddr_in address = LoopbackAddress(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const Failure error = LastSocketError();
    ::closesocket(s);
    return error;
  }
  connection = static_cast<SocketHandle>(s);
  return Failure();
}

Failure ReceiveSome(SocketHandle socket, char* buffer, size_t size, size_t& received) {
  received = 0;
  const int count = ::recv(static_cast<SOCKET>(socket), buffer,
                           static_cast<int>(std::min<size_t>(size, 1 << 30)), 0);
  if (count == SOCKET_ERROR) return LastSocketError();
  received = static_cast<size_t>(count);
  return Failure();
}

Failure SendSome(SocketHandle socket, const char* data, size_t size, size_t& sent) {
  sent = 0;
  const int count = ::send(static_cast<SOCKET>(socket), data,
                           static_cast<int>(std::min<size_t>(size, 1 << 30)), 0);
  if (count == SOCKET_ERROR) return LastSocketError();
  sent = static_cast<size_t>(count);
  return Failure();
}

bool WouldBlock(const Failure& error) {
  return error.Code() == WSAEWOULDBLOCK || error.Code() == WSAEINTR;
}

void CloseSocket(SocketHandle socket) {
  if (socket != kNoSocket) ::closesocket(static_cast<SOCKET>(socket));
}

Failure WaitForSockets(std::vector<SocketWait>& waits, int timeout_ms) {
  std::vector<WSAPOLLFD> polled(waits.size());
  for (size_t i = 0; i < waits.size(); ++i) {
    polled[i].fd = static_cast<SOCKET>(waits[i].Socket);
    polled[i].events =
        static_cast<SHORT>((waits[i].Read ? POLLRDNORM : 0) | (waits[i].Write ? POLLWRNORM : 0));
  }
  if (polled.empty()) {
    ::Sleep(static_cast<DWORD>(timeout_ms));
    return Failure();
  }
  const int ready = ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeout_ms);
  if (ready == SOCKET_ERROR) return LastSocketError();
  for (size_t i = 0; i < waits.size(); ++i) {
    waits[i].Readable = (polled[i].revents & POLLRDNORM) != 0;
    waits[i].Writable = (polled[i].revents & POLLWRNORM) != 0;
    waits[i].Broken = (polled[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return Failure();
}

// The watch: the names' stamps, looked at every tenth of a second (Wine's folder changes are
// not to be relied on, and a few names cost nothing to look at).
struct NameWatch::State {
  std::vector<std::string> Names;
  std::vector<std::string> Stamps;
};

NameWatch::NameWatch() : state_(new State) {}

NameWatch::~NameWatch() = default;

void NameWatch::Watch(const std::vector<std::string>& names) {
  state_->Names = names;
  state_->Stamps.clear();
  for (const std::string& name : names) state_->Stamps.push_back(FileStamp(name));
}

bool NameWatch::WaitForChange(int timeout_ms) {
  return WaitForStampChange(state_->Names, state_->Stamps, timeout_ms);
}

}  // namespace cavalith
