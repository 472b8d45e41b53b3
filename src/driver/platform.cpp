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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>

namespace cavalith {

namespace {

// The file an interruption removes; read by the signal handler, so an atomic pointer.
std::atomic<const char*> interrupt_cleanup{nullptr};

}  // namespace

void SetInterruptCleanup(const char* name) { interrupt_cleanup.store(name); }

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

// Sets errno for the reason a file call of the system failed, as the C library would.
void SetErrnoFromLastError() {
  switch (::GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
  }
}

// Ctrl+C, Ctrl+Break, the console window closed, logoff or shutdown: the file in progress is
// removed, then the default handling ends the process. The handler runs in a thread of its
// own; the file can be removed while the main thread still holds it open, as every output is
// opened with delete sharing.
BOOL WINAPI OnConsoleControl(DWORD) {
  const char* name = interrupt_cleanup.exchange(nullptr);
  if (name != nullptr) ::DeleteFileA(name);
  return FALSE;
}

}  // namespace

bool GetFileId(const std::string& name, FileId& id) {
  if (HoldsNul(name)) return false;
  // No access rights are asked for: the handle only reads the file's identity. Backup semantics
  // let it open a folder too.
  const HANDLE handle = ::CreateFileA(name.c_str(), 0,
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
  const DWORD attributes = ::GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::FILE* CreateNewFile(const std::string& name, const std::string& like) {
  if (HoldsNul(name) || HoldsNul(like)) return nullptr;
  // A new file takes the permissions of its folder; like has nothing to hand on.
  const HANDLE handle = ::CreateFileA(name.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    ::DeleteFileA(name.c_str());
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) {
    ::_close(fd);
    ::DeleteFileA(name.c_str());
  }
  return file;
}

// There are no files without a name here: CreateNewFile serves.
std::FILE* CreateUnnamedFile(const std::string&) { return nullptr; }

bool NameUnnamedFile(std::FILE*, const std::string&) { return false; }

bool ReplaceFile(const std::string& from, const std::string& to) {
  // A plain rename refuses to replace an existing file here.
  return !HoldsNul(from) && !HoldsNul(to) &&
         ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& name) {
  return !HoldsNul(name) && ::DeleteFileA(name.c_str()) != 0;
}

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

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the file in progress, then ends the process by the same signal with its default
// action, so that the parent sees how the run ended. Only async-signal-safe calls.
extern "C" void OnInterrupt(int signal_number) {
  const char* name = interrupt_cleanup.exchange(nullptr);
  if (name != nullptr) ::unlink(name);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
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

std::FILE* CreateUnnamedFile(const std::string& folder) {
#ifdef O_TMPFILE
  // Without /proc the file could never be given its name.
  static const bool has_proc = ::access("/proc/self/fd", F_OK) == 0;
  if (!has_proc || HoldsNul(folder)) return nullptr;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                        0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
#else
  (void)folder;
  return nullptr;
#endif
}

bool NameUnnamedFile(std::FILE* file, const std::string& name) {
  if (HoldsNul(name)) return false;
  // The file's own entry below /proc, followed, is how an unnamed file is linked to a name.
  const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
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
