// What differs between the systems the program runs on.
#include "driver/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// The system's header makes ReplaceFile a macro for its own function of that name.
#undef ReplaceFile
#else
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <vector>

namespace cavalith {

size_t FileNamePartStart(const std::string& name) {
#ifdef _WIN32
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) return slash + 1;
  // "C:name" names a file in the current folder of drive C.
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 2 : 0;
#else
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
#endif
}

#ifdef _WIN32

namespace {

// The system's error code of the last file call of this unit that failed, and the errno value
// it was given; FailureReason takes the reason from the code while errno still holds that value.
DWORD noted_error = 0;
int noted_errno = 0;

// Sets errno for the reason a file call of the system failed, as the C library would, and
// notes the system's own code for the reason's text.
void SetErrnoFromLastError(DWORD code = ::GetLastError()) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: errno = EACCES; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: errno = ENOENT; break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: errno = EINVAL; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    default: errno = EIO; break;
  }
  noted_error = code;
  noted_errno = errno;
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

// The temporary name an interruption removes, copied here under the lock: the console handler
// runs on a thread of its own, so it must never read a name the output unit is changing.
SRWLOCK cleanup_lock = SRWLOCK_INIT;
char cleanup_name[32768];
bool cleanup_armed = false;

void SetInterruptCleanup(const char* name) {
  ::AcquireSRWLockExclusive(&cleanup_lock);
  cleanup_armed = name != nullptr && std::strlen(name) < sizeof cleanup_name;
  if (cleanup_armed) std::strcpy(cleanup_name, name);
  ::ReleaseSRWLockExclusive(&cleanup_lock);
}

// Ctrl+C, Ctrl+Break, the console window closed, logoff or shutdown: the file in progress is
// removed, then the default handling ends the process. The file can be removed while the main
// thread still holds it open, as every output is opened with delete sharing. The name is
// converted on the stack: nothing is allocated here. The lock is kept: the output unit waits at
// its next step until the process has ended.
BOOL WINAPI OnConsoleControl(DWORD) {
  ::AcquireSRWLockExclusive(&cleanup_lock);
  if (!cleanup_armed) return FALSE;
  cleanup_armed = false;
  static wchar_t wide[32768];
  const int length = static_cast<int>(std::strlen(cleanup_name));
  int got =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, cleanup_name, length, wide, 32767);
  if (got <= 0) got = ::MultiByteToWideChar(CP_ACP, 0, cleanup_name, length, wide, 32767);
  if (got > 0) {
    wide[got] = L'\0';
    ::DeleteFileW(wide);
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
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr,
                                          nullptr);
  if (count <= 0) return utf8;
  utf8.resize(count);
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

std::vector<std::string> ArgumentsFromWide(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  return arguments;
}

std::filesystem::path PathFromName(const std::string& name) {
  return std::filesystem::path(WideFromName(name, false));
}

std::string NameFromPath(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

std::FILE* OpenFile(const std::string& name, const char* mode) {
  if (HoldsNul(name)) {
    errno = EINVAL;
    return nullptr;
  }
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  // The C library's own open says little of why it failed; the system's code is kept for that.
  ::SetLastError(ERROR_SUCCESS);
  std::FILE* file = ::_wfopen(WideFromName(name, true).c_str(), wide_mode.c_str());
  if (file == nullptr) {
    const DWORD code = ::GetLastError();
    if (name.empty()) {
      SetErrnoFromLastError(ERROR_FILE_NOT_FOUND);
    } else if (code != ERROR_SUCCESS) {
      SetErrnoFromLastError(code);
    } else {
      noted_error = 0;  // errno alone tells the reason
    }
  }
  return file;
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

std::string FailureReason(int error_number) {
  if (noted_error != 0 && error_number == noted_errno) return ReasonOfSystemError(noted_error);
  return ReasonOfErrno(error_number);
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

bool IsWritableFile(const std::string& name) {
  if (HoldsNul(name)) return false;
  const DWORD attributes = ::GetFileAttributesW(WideFromName(name, true).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::FILE* CreateNewFile(const std::string& name, const std::string& like) {
  if (HoldsNul(name) || HoldsNul(like)) return nullptr;
  // A new file takes the permissions of its folder; like has nothing to hand on.
  const std::wstring wide = WideFromName(name, true);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    ::DeleteFileW(wide.c_str());
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) {
    ::_close(fd);
    ::DeleteFileW(wide.c_str());
  }
  return file;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) {
    errno = EINVAL;
    return false;
  }
  // A plain rename refuses to replace an existing file here.
  const std::wstring wide_to = WideFromName(to, true);
  if (::MoveFileExW(WideFromName(from, true).c_str(), wide_to.c_str(),
                    MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  DWORD code = ::GetLastError();
  if (code == ERROR_ACCESS_DENIED) {
    // The system says "access denied" too when another program holds the old file open, as an
    // image viewer does: that is the reason then.
    const HANDLE handle = ::CreateFileW(wide_to.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_SHARING_VIOLATION) code = ERROR_SHARING_VIOLATION;
    } else {
      ::CloseHandle(handle);
    }
  }
  SetErrnoFromLastError(code);
  return false;
}

bool RemoveFile(const std::string& name) {
  return !HoldsNul(name) && ::DeleteFileW(WideFromName(name, true).c_str()) != 0;
}

// The places of this system: a folder is held by its path, the simple way; the output's one
// look is the check of the name as it stands.
void ReleasePlace(FilePlace& place) { place = FilePlace(); }

int LookAtName(const std::string& name, FilePlace& place, bool) {
  ReleasePlace(place);
  if (HoldsNul(name)) return EINVAL;
  if (name.empty()) return ENOENT;
  const size_t start = FileNamePartStart(name);
  place.FolderName = name.substr(0, start);
  place.Leaf = name.substr(start);
  if (place.Leaf.empty() || place.Leaf == "." || place.Leaf == "..") return EISDIR;
  const DWORD attributes = ::GetFileAttributesW(WideFromName(name, true).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrnoFromLastError();
    return errno == ENOENT ? 0 : errno;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    place.Kind = FileKind::kDirectory;
  } else {
    place.Kind = (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? FileKind::kOther : FileKind::kRegular;
  }
  if (!GetFileId(name, place.Id)) place.Kind = FileKind::kOther;  // a device such as NUL
  return 0;
}

bool IsPlaceWritable(const FilePlace& place) {
  return IsWritableFile(place.FolderName + place.Leaf);
}

std::FILE* OpenInPlace(const FilePlace& place) {
  return OpenFile(place.FolderName + place.Leaf, "wb");
}

int CreateFileBeside(const FilePlace& place, NewFile& file) {
  file = NewFile();
  int reason = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // ".NAME.NUMBER-TRY.tmp", or ".cavalith.NUMBER-TRY.tmp" where that would be too long.
    std::string tail = ".";
    tail += std::to_string(ProcessNumber());
    if (attempt > 0) {
      tail += '-';
      tail += std::to_string(attempt);
    }
    tail += ".tmp";
    std::string temporary = ".";
    temporary += 1 + place.Leaf.size() + tail.size() > 255 ? std::string("cavalith") : place.Leaf;
    temporary += tail;
    file.Temporary = temporary;
    file.File = CreateNewFile(place.FolderName + temporary, std::string());
    reason = errno;
    if (file.File != nullptr) {
      SetInterruptCleanup((place.FolderName + temporary).c_str());
      GetFileId(place.FolderName + temporary, file.Id);
      return 0;
    }
    if (reason != EEXIST) break;
  }
  file.Temporary.clear();
  return reason;
}

int PutInPlace(const FilePlace& place, NewFile& file) {
  if (file.Temporary.empty()) return 0;
  const bool replaced = ReplaceFile(place.FolderName + file.Temporary, place.FolderName + place.Leaf);
  const int reason = replaced ? 0 : errno;
  if (!replaced) RemoveFile(place.FolderName + file.Temporary);
  SetInterruptCleanup(nullptr);
  file.Temporary.clear();
  return reason;
}

void DiscardNewFile(const FilePlace& place, NewFile& file) {
  if (file.File != nullptr) std::fclose(file.File);
  if (!file.Temporary.empty()) {
    SetInterruptCleanup(nullptr);
    RemoveFile(place.FolderName + file.Temporary);
  }
  file = NewFile();
}

// The stale temporary files of this system are left to the user.
void RemoveStaleTemporaries(const FilePlace&) {}

void ForgetScannedFolders() {}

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

#else  // POSIX

std::filesystem::path PathFromName(const std::string& name) { return std::filesystem::path(name); }

std::string NameFromPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenFile(const std::string& name, const char* mode) {
  if (HoldsNul(name)) {
    errno = EINVAL;
    return nullptr;
  }
  return std::fopen(name.c_str(), mode);
}

bool NameExists(const std::string& name) {
  struct stat st;
  return !HoldsNul(name) && ::lstat(name.c_str(), &st) == 0;
}

bool IsFolder(const std::string& name) {
  struct stat st;
  return !HoldsNul(name) && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FailureReason(int error_number) { return std::strerror(error_number); }

void WriteStandardOutput(std::string_view text, bool line_end) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (line_end) std::fputc('\n', stdout);
  std::fflush(stdout);
}

int ReadStandardInputByte() { return std::getc(stdin); }

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary name an interruption removes; read by the signal handler, so atomic.
std::atomic<const char*> interrupt_cleanup{nullptr};

// The temporary name an interruption removes: its folder and its name there. The folder is
// stored before the name, and the name cleared first, so the handler never pairs a name with
// another folder.
std::atomic<int> interrupt_folder{AT_FDCWD};

void ArmCleanup(const FilePlace& place, const std::string& temporary) {
  interrupt_folder.store(place.Folder < 0 ? AT_FDCWD : place.Folder);
  interrupt_cleanup.store(temporary.c_str());
}

void DisarmCleanup() { interrupt_cleanup.store(nullptr); }

// Removes the file in progress, then ends the process by the same signal with its default
// action, so that the parent sees how the run ended. Only async-signal-safe calls.
extern "C" void OnInterrupt(int signal_number) {
  const char* name = interrupt_cleanup.exchange(nullptr);
  if (name != nullptr) ::unlinkat(interrupt_folder.load(), name, 0);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

// A chain of links longer than this is taken for a loop, as the system itself does.
constexpr int kMaxLinkSteps = 40;

// Tries of a further temporary name when one is taken (by another process, say).
constexpr int kTemporaryTries = 100;

// The longest name a folder entry may have on the common file systems.
constexpr size_t kMaxLeafLength = 255;

int FolderOf(const FilePlace& place) { return place.Folder < 0 ? AT_FDCWD : place.Folder; }

// ".NAME.NUMBER-TRY.tmp": hidden, unique to this process, and found again by a later run of
// the same name (RemoveStaleTemporaries). Where that would pass the longest entry, a short
// name of the program's own, ".cavalith.NUMBER-TRY.tmp".
std::string TemporaryLeaf(const std::string& leaf, int attempt) {
  std::string tail = ".";
  tail += std::to_string(ProcessNumber());
  if (attempt > 0) {
    tail += '-';
    tail += std::to_string(attempt);
  }
  tail += ".tmp";
  if (1 + leaf.size() + tail.size() > kMaxLeafLength) return ".cavalith" + tail;
  return "." + leaf + tail;
}

// A link the kernel's protection of shared folders would not let another user follow: in a
// sticky, world-writable folder, owned neither by that folder's owner nor by this user.
bool IsForeignLink(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return false;
  struct stat st;
  if (::fstatat(folder, ".", &st, 0) != 0) return true;  // unknown: not followed
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != st.st_uid;
}

// Whether unnamed files can be named: through the file's own entry below /proc.
bool CanNameUnnamedFiles() {
  static const bool has_proc = ::access("/proc/self/fd", F_OK) == 0;
  return has_proc;
}

// Links the unnamed file to leaf in folder.
int LinkUnnamed(const NewFile& file, int folder, const std::string& leaf) {
  const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file.File));
  return ::linkat(AT_FDCWD, self.c_str(), folder, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                        : errno;
}

// The stale temporary names found in the folders looked through so far, by the folder's
// identity and the name each was made for.
struct StaleTemporary {
  FileId folder;
  std::string leaf;
  std::string temporary;
  long process = 0;
};
std::set<FileId>* scanned_folders = nullptr;
std::vector<StaleTemporary>* stale_temporaries = nullptr;
FileId working_folder_id;  // 0 until taken

// Reads the name a temporary name was made for, and its process; false for other names.
bool ParseTemporary(const std::string& entry, std::string& leaf, long& process) {
  const std::string suffix = ".tmp";
  if (entry.size() < 1 + suffix.size() + 3 || entry[0] != '.') return false;
  if (entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string body = entry.substr(1, entry.size() - 1 - suffix.size());
  const size_t dot = body.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string number = body.substr(dot + 1);
  const size_t dash = number.find('-');
  if (dash != std::string::npos) number.resize(dash);
  if (number.empty() || number.size() > 9 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  leaf = body.substr(0, dot);
  process = std::stol(number);
  return true;
}

}  // namespace

bool GetFileId(const std::string& name, FileId& id) {
  if (HoldsNul(name)) return false;
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return false;
  id.Volume = static_cast<uint64_t>(st.st_dev);
  id.Index = static_cast<uint64_t>(st.st_ino);
  return true;
}

void ReleasePlace(FilePlace& place) {
  if (place.Folder >= 0) ::close(place.Folder);
  place = FilePlace();
}

int LookAtName(const std::string& name, FilePlace& place, bool replace_link) {
  ReleasePlace(place);
  if (HoldsNul(name)) return EINVAL;
  if (name.empty()) return ENOENT;
  std::string path = name;
  for (int step = 0;; ++step) {
    const size_t start = FileNamePartStart(path);
    const std::string leaf = path.substr(start);
    if (start > 0) {
      // The folder part is opened once; the system follows its links (and guards them).
      const std::string folder = path.substr(0, start);
      const int next = ::openat(FolderOf(place), folder.c_str(),
                                O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) {
        const int reason = errno;
        ReleasePlace(place);
        return reason;
      }
      if (place.Folder >= 0) ::close(place.Folder);
      place.Folder = next;
      if (path[0] == '/' || place.FolderName.empty()) {
        place.FolderName = folder;
      } else {
        place.FolderName += folder;
      }
    }
    if (leaf.empty() || leaf == "." || leaf == "..") {
      ReleasePlace(place);
      return EISDIR;
    }
    place.Leaf = leaf;
    struct stat st;
    if (::fstatat(FolderOf(place), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int reason = errno;
      if (reason == ENOENT) return 0;  // a new name
      ReleasePlace(place);
      return reason;
    }
    if (S_ISLNK(st.st_mode)) {
      if (step >= kMaxLinkSteps) {
        ReleasePlace(place);
        return ELOOP;
      }
      if (IsForeignLink(FolderOf(place), st)) {
        ReleasePlace(place);
        return kForeignLinkError;
      }
      struct stat target_stat;
      if (replace_link && step == 0) {
        const bool target = ::fstatat(FolderOf(place), leaf.c_str(), &target_stat, 0) == 0;
        if (!target || S_ISREG(target_stat.st_mode)) {
          place.Kind = FileKind::kLink;
          if (target) {
            place.Id.Volume = static_cast<uint64_t>(target_stat.st_dev);
            place.Id.Index = static_cast<uint64_t>(target_stat.st_ino);
            place.Mode = static_cast<uint32_t>(target_stat.st_mode & 07777);
          }
          return 0;
        }
      }
      char target[4096];
      const ssize_t length = ::readlinkat(FolderOf(place), leaf.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        const int reason = length < 0 ? errno : ENAMETOOLONG;
        ReleasePlace(place);
        return reason;
      }
      path.assign(target, static_cast<size_t>(length));
      continue;  // a relative target from the link's folder, held open
    }
    place.Kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                 : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                       : FileKind::kOther;
    place.Id.Volume = static_cast<uint64_t>(st.st_dev);
    place.Id.Index = static_cast<uint64_t>(st.st_ino);
    place.Mode = static_cast<uint32_t>(st.st_mode & 07777);
    return 0;
  }
}

bool IsPlaceWritable(const FilePlace& place) {
  return ::faccessat(FolderOf(place), place.Leaf.c_str(), W_OK, 0) == 0;
}

std::FILE* OpenInPlace(const FilePlace& place) {
  const int fd = ::openat(FolderOf(place), place.Leaf.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_ino) != place.Id.Index ||
      static_cast<uint64_t>(st.st_dev) != place.Id.Volume) {
    ::close(fd);
    errno = EAGAIN;  // turned into something else since the look
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

int CreateFileBeside(const FilePlace& place, NewFile& file) {
  file = NewFile();
  const int folder = FolderOf(place);
  int fd = -1;
#ifdef O_TMPFILE
  if (CanNameUnnamedFiles()) {
    fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    file.Unnamed = fd >= 0;
  }
#endif
  int reason = 0;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryTries; ++attempt) {
    file.Temporary = TemporaryLeaf(place.Leaf, attempt);
    fd = ::openat(folder, file.Temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    reason = errno;
    // Armed only now that the file is ours: a name that was taken is someone else's.
    if (fd >= 0) ArmCleanup(place, file.Temporary);
    if (fd < 0 && reason != EEXIST) break;
  }
  if (fd < 0) {
    file.Temporary.clear();
    return reason;
  }
  // The replaced file's permissions carry over, umask or not.
  if (place.Kind == FileKind::kRegular || (place.Kind == FileKind::kLink && place.Id.Index != 0)) {
    (void)::fchmod(fd, place.Mode);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    file.Id.Volume = static_cast<uint64_t>(st.st_dev);
    file.Id.Index = static_cast<uint64_t>(st.st_ino);
  }
  file.File = ::fdopen(fd, "wb");
  if (file.File == nullptr) {
    reason = errno;
    ::close(fd);
    DiscardNewFile(place, file);
    return reason;
  }
  return 0;
}

int PutInPlace(const FilePlace& place, NewFile& file) {
  const int folder = FolderOf(place);
  if (file.Unnamed) {
    // A new name is linked at once; the file stays unnamed up to this moment.
    int reason = place.Kind == FileKind::kNone ? LinkUnnamed(file, folder, place.Leaf) : EEXIST;
    if (reason == 0) {
      file.Unnamed = false;
      return 0;
    }
    if (reason != EEXIST) return reason;
    // A name that is there is replaced by a rename, so the file gets a temporary name for the
    // moment between the link and the rename.
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
      file.Temporary = TemporaryLeaf(place.Leaf, attempt);
      reason = LinkUnnamed(file, folder, file.Temporary);
      if (reason != EEXIST) break;
    }
    if (reason != 0) {
      file.Temporary.clear();
      return reason;
    }
    ArmCleanup(place, file.Temporary);
    file.Unnamed = false;
  }
  if (file.Temporary.empty()) return 0;
  if (::renameat(folder, file.Temporary.c_str(), folder, place.Leaf.c_str()) != 0) {
    const int reason = errno;
    DisarmCleanup();
    ::unlinkat(folder, file.Temporary.c_str(), 0);
    file.Temporary.clear();
    return reason;
  }
  DisarmCleanup();
  file.Temporary.clear();
  return 0;
}

void DiscardNewFile(const FilePlace& place, NewFile& file) {
  if (file.File != nullptr) std::fclose(file.File);
  file.File = nullptr;
  if (!file.Temporary.empty()) {
    DisarmCleanup();
    ::unlinkat(FolderOf(place), file.Temporary.c_str(), 0);
  }
  file = NewFile();
}

void RemoveStaleTemporaries(const FilePlace& place) {
  const int folder = FolderOf(place);
  // The working folder's identity is taken once (until ForgetScannedFolders).
  FileId folder_id = place.Folder < 0 ? working_folder_id : FileId();
  if (folder_id.Index == 0) {
    struct stat folder_stat;
    if (::fstatat(folder, ".", &folder_stat, 0) != 0) return;
    folder_id = FileId{static_cast<uint64_t>(folder_stat.st_dev),
                       static_cast<uint64_t>(folder_stat.st_ino)};
    if (place.Folder < 0) working_folder_id = folder_id;
  }
  if (scanned_folders == nullptr) {
    scanned_folders = new std::set<FileId>;
    stale_temporaries = new std::vector<StaleTemporary>;
  }
  if (scanned_folders->insert(folder_id).second) {
    // Each folder is read once a run, when its first output is in place.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = fd < 0 ? nullptr : ::fdopendir(fd);
    if (entries == nullptr && fd >= 0) ::close(fd);
    const long own = static_cast<long>(ProcessNumber());
    while (entries != nullptr) {
      const struct dirent* entry = ::readdir(entries);
      if (entry == nullptr) break;
      StaleTemporary stale;
      if (!ParseTemporary(entry->d_name, stale.leaf, stale.process) || stale.process == own) {
        continue;
      }
      stale.folder = folder_id;
      stale.temporary = entry->d_name;
      stale_temporaries->push_back(stale);
    }
    if (entries != nullptr) ::closedir(entries);
  }
  for (StaleTemporary& stale : *stale_temporaries) {
    if (stale.temporary.empty() || !(stale.folder == folder_id) || stale.leaf != place.Leaf) {
      continue;
    }
    const std::string name = stale.temporary;
    stale.temporary.clear();
    // Only a regular file of this user's, and only once its process has gone.
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    if (::kill(static_cast<pid_t>(stale.process), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(folder, name.c_str(), 0);
  }
}

void ForgetScannedFolders() {
  working_folder_id = FileId();
  if (scanned_folders != nullptr) scanned_folders->clear();
  if (stale_temporaries != nullptr) stale_temporaries->clear();
}

void StartThreadsWithoutInterrupts(const std::function<void()>& start) {
  sigset_t blocked;
  sigset_t old;
  sigemptyset(&blocked);
  for (const int signal_number : kInterruptSignals) sigaddset(&blocked, signal_number);
  const bool masked = ::pthread_sigmask(SIG_BLOCK, &blocked, &old) == 0;
  try {
    start();  // the threads inherit the mask
  } catch (...) {
    if (masked) ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
  if (masked) ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool IsWritableFile(const std::string& name) {
  return !HoldsNul(name) && ::access(name.c_str(), W_OK) == 0;
}

std::FILE* CreateNewFile(const std::string& name, const std::string& like) {
  if (HoldsNul(name) || HoldsNul(like)) return nullptr;
  mode_t mode = 0666;  // less the user's umask, as for any new file
  struct stat st;
  const bool keep_mode = !like.empty() && ::stat(like.c_str(), &st) == 0;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  // The replaced file's permissions carry over, umask or not.
  if (keep_mode) (void)::fchmod(fd, st.st_mode & 07777);
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(name.c_str());
  }
  return file;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return !HoldsNul(from) && !HoldsNul(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& name) {
  return !HoldsNul(name) && ::unlink(name.c_str()) == 0;
}

uint64_t ProcessNumber() { return static_cast<uint64_t>(::getpid()); }

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd != fd && null_fd >= 0) ::close(null_fd);  // fd was open after all
  }
}

// The standard streams pass bytes unchanged here anyway.
void UseBinaryStandardStreams() {}

void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void InstallInterruptHandlers() {
  for (const int signal_number : kInterruptSignals) {
    struct sigaction old_action;
    if (::sigaction(signal_number, nullptr, &old_action) != 0) continue;
    if (old_action.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup, say)
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

#endif  // _WIN32

}  // namespace cavalith
