// What the program needs of the system, on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "base/platform.h"

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <climits>
#include <cstdlib>
#endif

namespace cavalith {

bool IsSystemHelpOption(const std::string&) { return false; }

size_t FileNamePartStart(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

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

// The temporary names an interruption removes, one slot for each thread that makes output
// files (a collection writes on several at once), each slot its folder and its name there; read
// by the signal handler, so atomic. The folder is stored before the name, and the name cleared
// first, so the handler never pairs a name with another folder. A thread takes its slot the
// first time it arms one and gives it back when it ends; should every slot be taken, the
// further threads share the last.
constexpr int kCleanupSlots = 64;
struct CleanupSlot {
  std::atomic<bool> taken{false};
  std::atomic<int> folder{AT_FDCWD};
  std::atomic<const char*> name{nullptr};
};
CleanupSlot cleanup_slots[kCleanupSlots];

// This thread's slot, taken on first use.
struct ThreadCleanupSlot {
  CleanupSlot* slot = nullptr;
  CleanupSlot& Get() {
    for (int i = 0; slot == nullptr && i < kCleanupSlots - 1; ++i) {
      bool expected = false;
      if (cleanup_slots[i].taken.compare_exchange_strong(expected, true)) slot = &cleanup_slots[i];
    }
    if (slot == nullptr) slot = &cleanup_slots[kCleanupSlots - 1];
    return *slot;
  }
  ~ThreadCleanupSlot() {
    if (slot == nullptr || slot == &cleanup_slots[kCleanupSlots - 1]) return;
    slot->name.store(nullptr);
    slot->taken.store(false);
  }
};
thread_local ThreadCleanupSlot thread_cleanup;

void ArmCleanup(const FilePlace& place, const std::string& temporary) {
  CleanupSlot& slot = thread_cleanup.Get();
  slot.name.store(nullptr);
  slot.folder.store(place.Folder < 0 ? AT_FDCWD : place.Folder);
  slot.name.store(temporary.c_str());
}

void DisarmCleanup() { thread_cleanup.Get().name.store(nullptr); }

// Removes the files in progress, then ends the process by the same signal with its default
// action, so that the parent sees how the run ended. Only async-signal-safe calls.
extern "C" void OnInterrupt(int signal_number) {
  for (CleanupSlot& slot : cleanup_slots) {
    const char* name = slot.name.exchange(nullptr);
    if (name != nullptr) ::unlinkat(slot.folder.load(), name, 0);
  }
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
  return ::linkat(AT_FDCWD, self.c_str(), folder, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The stale temporary names found in the folders looked through so far, by the folder's
// identity and the name each was made for.
struct StaleTemporary {
  FileId folder;
  std::string leaf;
  std::string temporary;
  long process = 0;
};
// Guards the three below: outputs are put in place on several threads at once in a collection.
std::mutex scan_mutex;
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
      const int next = ::openat(FolderOf(place), folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
  const int fd =
      ::openat(FolderOf(place), place.Leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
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

namespace {

// The volume ReserveFileSpace asked about last, and whether reserving room pays there; guarded,
// as pictures are written on several threads at once in a collection.
std::mutex reserve_mutex;
uint64_t reserve_volume = 0;
bool reserve_pays = false;

}  // namespace

void ReserveFileSpace(NewFile& file, uint64_t size) {
#if defined(__linux__)
  if (file.File == nullptr || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return;
  const int fd = ::fileno(file.File);
  // Asked only of ext4, which otherwise finds room block by block as the writes come in: there
  // the reservation makes a picture about a fifth cheaper. On XFS, Btrfs and tmpfs it makes
  // one dearer instead (picture_bench, its reserved baseline). The answer is kept for the
  // volume last asked about, as a run writes its pictures on one.
  bool pays;
  {
    std::lock_guard<std::mutex> lock(reserve_mutex);
    if (file.Id.Volume == 0 || file.Id.Volume != reserve_volume) {
      struct statfs volume;
      reserve_pays = ::fstatfs(fd, &volume) == 0 && volume.f_type == EXT4_SUPER_MAGIC;
      reserve_volume = file.Id.Volume;
    }
    pays = reserve_pays;
  }
  if (!pays) return;
  // The blocks only: the file's length stays as the writes make it. A failure (no room, past
  // the size limit) is left to the write, which then reports it as a write.
  (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
#else
  (void)file;
  (void)size;
#endif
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
  std::lock_guard<std::mutex> lock(scan_mutex);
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
  {
    std::lock_guard<std::mutex> lock(reserve_mutex);
    reserve_volume = 0;
  }
  std::lock_guard<std::mutex> lock(scan_mutex);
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

bool RemoveFile(const std::string& name) { return !HoldsNul(name) && ::unlink(name.c_str()) == 0; }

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
#if defined(__APPLE__)
  char raw[PATH_MAX];
  uint32_t size = sizeof raw;
  if (_NSGetExecutablePath(raw, &size) != 0) return {};
  char resolved[PATH_MAX];
  return realpath(raw, resolved) != nullptr ? std::string(resolved) : std::string();
#else
  // Linux (and systems with a Linux-like /proc): the link to the running file.
  for (const char* link : {"/proc/self/exe", "/proc/curproc/exe", "/proc/curproc/file"}) {
    std::vector<char> buffer(256);
    for (;;) {
      const ssize_t length = ::readlink(link, buffer.data(), buffer.size());
      if (length < 0) break;
      if (static_cast<size_t>(length) < buffer.size()) {
        return std::string(buffer.data(), static_cast<size_t>(length));
      }
      buffer.resize(buffer.size() * 2);
    }
  }
  return {};
#endif
}

uint32_t ConsoleProcessCount() { return 0; }

bool StandardInputIsConsole() { return ::isatty(STDIN_FILENO) == 1; }

// The shell has expanded the patterns.
std::vector<std::string> ExpandNamePattern(const std::string& name) { return {name}; }

std::string FileNameKey(const std::string& name) { return name; }

}  // namespace cavalith
