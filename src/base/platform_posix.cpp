// What the program needs of the system, on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <vector>

#include "base/platform.h"
#include "base/platform_names.h"

namespace cavalith {

size_t FileNamePartStart(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::filesystem::path PathFromName(const std::string& name) { return std::filesystem::path(name); }

const char* const* ProgramArguments(int&, char** argv) { return argv; }

namespace {

// The failure that the call just made left in errno.
SystemError Failed() { return SystemError(errno); }

}  // namespace

SystemError NoSuchFileError() { return SystemError(ENOENT); }
SystemError IsAFolderError() { return SystemError(EISDIR); }
SystemError AccessDeniedError() { return SystemError(EACCES); }
SystemError InvalidNameError() { return SystemError(EINVAL); }
bool IsNoSuchFile(SystemError error) { return error.Code() == ENOENT; }
bool IsAccessDenied(SystemError error) { return error.Code() == EACCES || error.Code() == EPERM; }
SystemError LastStreamError() { return Failed(); }

SystemError OpenFile(const std::string& name, const char* mode, std::FILE*& file) {
  file = nullptr;
  if (HoldsNul(name)) return InvalidNameError();
  file = std::fopen(name.c_str(), mode);
  return file == nullptr ? Failed() : SystemError();
}

bool NameExists(const std::string& name) {
  struct stat st;
  return !HoldsNul(name) && ::lstat(name.c_str(), &st) == 0;
}

bool IsFolder(const std::string& name) {
  struct stat st;
  return !HoldsNul(name) && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FailureReason(SystemError error) { return std::strerror(error.Code()); }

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

int FolderOf(const FilePlace& place) { return place.Folder < 0 ? AT_FDCWD : place.Folder; }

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
SystemError LinkUnnamed(const NewFile& file, int folder, const std::string& leaf) {
  const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file.File));
  return ::linkat(AT_FDCWD, self.c_str(), folder, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0
             ? SystemError()
             : Failed();
}

// The stale temporary names found in the folders looked through so far, by the folder's
// identity and the name each was made for.
struct StaleTemporary {
  FileId folder;
  std::string leaf;
  std::string temporary;
  uint64_t process = 0;
};
std::set<FileId>* scanned_folders = nullptr;
std::vector<StaleTemporary>* stale_temporaries = nullptr;
FileId working_folder_id;  // 0 until taken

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

SystemError LookAtName(const std::string& name, FilePlace& place, bool replace_link) {
  ReleasePlace(place);
  if (HoldsNul(name)) return InvalidNameError();
  if (name.empty()) return NoSuchFileError();
  const auto fail = [&](SystemError error) {
    ReleasePlace(place);
    return error;
  };
  std::string path = name;
  for (int step = 0;; ++step) {
    const size_t start = FileNamePartStart(path);
    const std::string leaf = path.substr(start);
    if (start > 0) {
      // The folder part is opened once; the system follows its links (and guards them).
      const std::string folder = path.substr(0, start);
      const int next = ::openat(FolderOf(place), folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) return fail(Failed());
      if (place.Folder >= 0) ::close(place.Folder);
      place.Folder = next;
      if (path[0] == '/' || place.FolderName.empty()) {
        place.FolderName = folder;
      } else {
        place.FolderName += folder;
      }
    }
    if (leaf.empty() || leaf == "." || leaf == "..") return fail(IsAFolderError());
    place.Leaf = leaf;
    struct stat st;
    if (::fstatat(FolderOf(place), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const SystemError error = Failed();
      if (IsNoSuchFile(error)) return SystemError();  // a new name
      return fail(error);
    }
    if (S_ISLNK(st.st_mode)) {
      if (step >= kMaxLinkSteps) return fail(SystemError(ELOOP));
      if (IsForeignLink(FolderOf(place), st)) {
        ReleasePlace(place);
        place.Leaf = leaf;
        place.Kind = FileKind::kForeignLink;
        return SystemError();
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
          return SystemError();
        }
      }
      char target[4096];
      const ssize_t length = ::readlinkat(FolderOf(place), leaf.c_str(), target, sizeof target);
      if (length < 0) return fail(Failed());
      if (length == 0 || static_cast<size_t>(length) >= sizeof target) {
        return fail(SystemError(ENAMETOOLONG));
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
    return SystemError();
  }
}

bool IsPlaceWritable(const FilePlace& place) {
  return ::faccessat(FolderOf(place), place.Leaf.c_str(), W_OK, 0) == 0;
}

SystemError OpenInPlace(const FilePlace& place, std::FILE*& file) {
  file = nullptr;
  const int fd =
      ::openat(FolderOf(place), place.Leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed();
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_ino) != place.Id.Index ||
      static_cast<uint64_t>(st.st_dev) != place.Id.Volume) {
    ::close(fd);
    return SystemError(EAGAIN);  // turned into something else since the look
  }
  file = ::fdopen(fd, "wb");
  if (file != nullptr) return SystemError();
  const SystemError error = Failed();
  ::close(fd);
  return error;
}

SystemError CreateFileBeside(const FilePlace& place, NewFile& file) {
  file = NewFile();
  const int folder = FolderOf(place);
  int fd = -1;
  if (CanNameUnnamedFiles()) {
    fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    file.Unnamed = fd >= 0;
  }
  SystemError error;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryTries; ++attempt) {
    file.Temporary = TemporaryLeaf(place.Leaf, ProcessNumber(), attempt);
    fd = ::openat(folder, file.Temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = fd < 0 ? Failed() : SystemError();
    // Armed only now that the file is ours: a name that was taken is someone else's.
    if (fd >= 0) ArmCleanup(place, file.Temporary);
    if (fd < 0 && error.Code() != EEXIST) break;
  }
  if (fd < 0) {
    file.Temporary.clear();
    return error;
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
    error = Failed();
    ::close(fd);
    DiscardNewFile(place, file);
    return error;
  }
  return SystemError();
}

namespace {

// The volume ReserveFileSpace asked about last, and whether reserving room pays there.
uint64_t reserve_volume = 0;
bool reserve_pays = false;

}  // namespace

void ReserveFileSpace(NewFile& file, uint64_t size) {
  if (file.File == nullptr || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return;
  const int fd = ::fileno(file.File);
  // Asked only of ext4, which otherwise finds room block by block as the writes come in: there
  // the reservation makes a picture about a fifth cheaper. On XFS, Btrfs and tmpfs it makes
  // one dearer instead (picture_bench, its reserved baseline). The answer is kept for the
  // volume last asked about, as a run writes its pictures on one.
  if (file.Id.Volume == 0 || file.Id.Volume != reserve_volume) {
    struct statfs volume;
    reserve_pays = ::fstatfs(fd, &volume) == 0 && volume.f_type == EXT4_SUPER_MAGIC;
    reserve_volume = file.Id.Volume;
  }
  if (!reserve_pays) return;
  // The blocks only: the file's length stays as the writes make it. A failure (no room, past
  // the size limit) is left to the write, which then reports it as a write.
  (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

SystemError PutInPlace(const FilePlace& place, NewFile& file) {
  const int folder = FolderOf(place);
  if (file.Unnamed) {
    // A new name is linked at once; the file stays unnamed up to this moment.
    SystemError error =
        place.Kind == FileKind::kNone ? LinkUnnamed(file, folder, place.Leaf) : SystemError(EEXIST);
    if (!error) {
      file.Unnamed = false;
      return SystemError();
    }
    if (error.Code() != EEXIST) return error;
    // A name that is there is replaced by a rename, so the file gets a temporary name for the
    // moment between the link and the rename.
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
      file.Temporary = TemporaryLeaf(place.Leaf, ProcessNumber(), attempt);
      error = LinkUnnamed(file, folder, file.Temporary);
      if (error.Code() != EEXIST) break;
    }
    if (error) {
      file.Temporary.clear();
      return error;
    }
    ArmCleanup(place, file.Temporary);
    file.Unnamed = false;
  }
  if (file.Temporary.empty()) return SystemError();
  if (::renameat(folder, file.Temporary.c_str(), folder, place.Leaf.c_str()) != 0) {
    const SystemError error = Failed();
    DisarmCleanup();
    ::unlinkat(folder, file.Temporary.c_str(), 0);
    file.Temporary.clear();
    return error;
  }
  DisarmCleanup();
  file.Temporary.clear();
  return SystemError();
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
    const uint64_t own = ProcessNumber();
    while (entries != nullptr) {
      const struct dirent* entry = ::readdir(entries);
      if (entry == nullptr) break;
      StaleTemporary stale;
      if (!ParseTemporaryLeaf(entry->d_name, stale.leaf, stale.process) || stale.process == own) {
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
  reserve_volume = 0;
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

// The running program's own file and its console, as the system tells them.
std::string DataFolderBeside(const std::string& executable) {
  std::string folder = executable.substr(0, FileNamePartStart(executable));
  // The folder above bin/: the installation's prefix, where share/cavalith/ lies.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t prefix_end = FileNamePartStart(folder);
  // An executable in "/" itself: the prefix is "/" too.
  std::string data = prefix_end > 0 ? folder.substr(0, prefix_end) : std::string(1, '/');
  data += "share/cavalith/";
  return data;
}

std::string RunningExecutablePath() {
  // The link to the running file.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

uint32_t ConsoleProcessCount() { return 0; }

bool StandardInputIsConsole() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace cavalith
