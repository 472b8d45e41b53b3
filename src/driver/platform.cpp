// What differs between the systems the program runs on.
#include "driver/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace cavalith {

namespace {

bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// The file an interruption removes; read by the signal handler, so an atomic pointer.
std::atomic<const char*> interrupt_cleanup{nullptr};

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
  if (HoldsNul(folder)) return nullptr;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                        0666);
  if (fd < 0) return nullptr;
  // Without /proc the file could never be given its name.
  static const bool has_proc = ::access("/proc/self/fd", F_OK) == 0;
  std::FILE* file = has_proc ? ::fdopen(fd, "wb") : nullptr;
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

void SetInterruptCleanup(const char* name) { interrupt_cleanup.store(name); }

}  // namespace cavalith
