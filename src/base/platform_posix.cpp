// What the program needs of the system, on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "base/platform_names.h"

namespace cavalith {

size_t FileNamePartStart(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::filesystem::path PathFromName(const std::string& name) { return std::filesystem::path(name); }

std::string NameFromPath(const std::filesystem::path& path) { return path.string(); }

const char* const* ProgramArguments(int&, char** argv) { return argv; }

namespace {

// The failure that the call just made left in errno.
Failure Failed() { return Failure(errno); }

// The failures that this unit finds itself, beside the system's errno values: marked by a bit
// that no errno value has.
constexpr int kProgramOwn = 1 << 29;
// A folder that keeps every file it holds (append-only or immutable): a temporary file made
// there could be neither renamed into place nor removed.
constexpr int kFolderKeepsFiles = kProgramOwn | 1;
// A pipe at an output's name that no process reads.
constexpr int kPipeWithoutReader = kProgramOwn | 2;

}  // namespace

Failure NoSuchFileError() { return Failure(ENOENT); }
Failure IsAFolderError() { return Failure(EISDIR); }
Failure AccessDeniedError() { return Failure(EACCES); }
Failure InvalidNameError() { return Failure(EINVAL); }
bool IsNoSuchFile(const Failure& error) { return error.Code() == ENOENT; }
bool IsAccessDenied(const Failure& error) {
  return error.Code() == EACCES || error.Code() == EPERM;
}
Failure LastStreamError() { return Failed(); }

Failure StreamPosition(std::FILE* f, int64_t& position) {
  position = static_cast<int64_t>(::ftello(f));
  return position < 0 ? LastStreamError() : Failure();
}

Failure SetStreamPosition(std::FILE* f, int64_t position) {
  return ::fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0 ? Failure() : LastStreamError();
}

Failure OpenFile(const std::string& name, const char* mode, std::FILE*& file) {
  file = nullptr;
  if (HoldsNul(name)) return InvalidNameError();
  file = std::fopen(name.c_str(), mode);
  return file == nullptr ? Failed() : Failure();
}

bool NameExists(const std::string& name) {
  struct stat st;
  return !HoldsNul(name) && ::lstat(name.c_str(), &st) == 0;
}

bool IsFolder(const std::string& name) {
  struct stat st;
  return !HoldsNul(name) && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Failure ListFolder(const std::string& name, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (HoldsNul(name)) return InvalidNameError();
  const int folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Failed();
  DIR* const listing = ::fdopendir(folder);
  if (listing == nullptr) {
    const Failure error = Failed();
    ::close(folder);
    return error;
  }
  Failure error;
  for (;;) {
    errno = 0;
    const dirent* const entry = ::readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) error = Failed();
      break;
    }
    const std::string leaf = entry->d_name;
    if (leaf == "." || leaf == "..") continue;
    // The kind of what the entry leads to, looked at in the folder held open: stat opens
    // nothing, so a pipe or a device is never touched.
    struct stat st;
    FileKind kind = FileKind::kNone;
    if (::fstatat(folder, leaf.c_str(), &st, 0) == 0) {
      kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
             : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                   : FileKind::kOther;
    }
    entries.push_back({leaf, kind});
  }
  ::closedir(listing);
  return error;
}

Failure MakeFolder(const std::string& name) {
  if (HoldsNul(name)) return InvalidNameError();
  if (::mkdir(name.c_str(), 0777) == 0) return {};
  const Failure error = Failed();
  return error.Code() == EEXIST && IsFolder(name) ? Failure() : error;
}

std::string FailureReason(const Failure& error) {
  if (!error.Text().empty()) return error.Text();
  if (error.Code() == kFolderKeepsFiles) return "the folder lets no file be renamed or removed";
  if (error.Code() == kPipeWithoutReader) return "is a pipe that nobody reads";
  return std::strerror(error.Code());
}

void WriteStandardOutput(std::string_view text, bool line_end) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (line_end) std::fputc('\n', stdout);
  std::fflush(stdout);
}

int ReadStandardInputByte() { return std::getc(stdin); }

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The interruptions blocked for the calling thread while it lives: a step that makes or
// changes a temporary name together with its entry in the cleanup table (below) is never cut
// in two by the handler on this thread. An interruption that comes meanwhile waits and is
// handled at the step's end.
class InterruptsBlocked {
 public:
  InterruptsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : kInterruptSignals) sigaddset(&blocked, signal_number);
    masked_ = ::pthread_sigmask(SIG_BLOCK, &blocked, &old_) == 0;
  }
  ~InterruptsBlocked() {
    if (masked_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t old_;
  bool masked_ = false;
};

// The cleanup table, the one process-wide state of this unit that must be: the temporary names
// that an interruption removes, one slot per new file in progress, so that outputs written on
// several threads at once are each removed. Read by the signal handler, which may run on any
// thread that takes the interruption: fixed room, lock-free atomics, no allocation.
//
// A slot's states: free; held by a new file, nothing to remove; changing (its owner is in the
// one system call that makes, renames or removes the name, the interruptions blocked on its
// thread); armed (the name exists and is removed by an interruption); removing (the handler
// removes the name, through the folder that the owner holds open); closed (the handler has run:
// the process is ending, and no slot is taken or armed any more). Only the owner moves a slot
// out of held, changing or armed, and only by compare-and-swap, so that it sees a closed slot;
// the handler waits for a changing slot to settle, the owner for a removing one to close.
enum CleanupState : int { kFree, kHeld, kChanging, kArmed, kRemoving, kClosed };

constexpr int kCleanupSlots = 64;
constexpr size_t kMaxLeafLength = 255;

struct CleanupSlot {
  std::atomic<int> state{kFree};
  int folder = AT_FDCWD;
  char name[kMaxLeafLength + 1] = {};
};

CleanupSlot cleanup_slots[kCleanupSlots];

// Why a step failed when the handler closed the table under it: the process is ending.
constexpr int kInterrupted = EINTR;

// Takes a free slot for a new file; -1 when none is free (or the table is closed).
int HoldSlot() {
  for (int i = 0; i < kCleanupSlots; ++i) {
    int expected = kFree;
    if (cleanup_slots[i].state.compare_exchange_strong(expected, kHeld)) return i;
  }
  return -1;
}

// Moves a slot of this thread's from one state to another; false when the handler closed it,
// once the handler no longer needs the slot's folder.
bool MoveSlot(int slot, CleanupState from, CleanupState to) {
  int expected = from;
  if (cleanup_slots[slot].state.compare_exchange_strong(expected, to)) return true;
  while (cleanup_slots[slot].state.load() == kRemoving) std::this_thread::yield();
  return false;
}

// A changing slot becomes armed with the name leaf in folder, which now exists.
void ArmSlot(int slot, int folder, const std::string& leaf) {
  CleanupSlot& entry = cleanup_slots[slot];
  entry.folder = folder;
  const size_t length = std::min(leaf.size(), kMaxLeafLength);
  std::memcpy(entry.name, leaf.data(), length);
  entry.name[length] = '\0';
  entry.state.store(kArmed);
}

// Lets go of a slot that no longer stands for a name.
void FreeSlot(int& slot) {
  if (slot < 0) return;
  int state = cleanup_slots[slot].state.load();
  while (state != kClosed) {
    if (state == kRemoving) {
      std::this_thread::yield();
      state = cleanup_slots[slot].state.load();
    } else if (cleanup_slots[slot].state.compare_exchange_weak(state, kFree)) {
      break;
    }
  }
  slot = -1;
}

// Removes every armed name, closes the table, then ends the process by the same signal with
// its default action, so that the parent sees how the run ended. Only async-signal-safe calls.
extern "C" void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  for (CleanupSlot& slot : cleanup_slots) {
    int state = slot.state.load();
    for (;;) {
      if (state == kClosed) break;
      if (state == kChanging || state == kRemoving) {
        // Its owner is one system call away from armed or held, or another thread's handler
        // from closing it.
        const struct timespec pause = {0, 100000};
        ::nanosleep(&pause, nullptr);
        state = slot.state.load();
        continue;
      }
      const int next = state == kArmed ? kRemoving : kClosed;
      if (slot.state.compare_exchange_weak(state, next)) {
        if (next == kRemoving) {
          ::unlinkat(slot.folder, slot.name, 0);
          slot.state.store(kClosed);
        }
        break;
      }
    }
  }
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  errno = saved_errno;
  ::raise(signal_number);
}

// A chain of links longer than this is taken for a loop, as the system itself does.
constexpr int kMaxLinkSteps = 40;

// Tries of a further temporary name when one is taken (by another process, say).
constexpr int kTemporaryTries = 100;

int FolderOf(const FilePlace& place) { return place.Folder < 0 ? AT_FDCWD : place.Folder; }

// The identity of the file that st describes.
FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// What the kernel's protection of shared folders would not let another user follow or open (a
// link, a pipe): in a sticky, world-writable folder, owned neither by that folder's owner nor by
// this user.
bool IsForeign(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return false;
  struct stat st;
  if (::fstatat(folder, ".", &st, 0) != 0) return true;  // unknown: not followed
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != st.st_uid;
}

// Refuses a folder that would keep a temporary file made in it: one that lets no file be
// renamed or removed (append-only, immutable), so that the failure comes before anything is
// made there. A file system without these flags keeps nothing.
Failure CheckFolderLetsFilesGo(int folder) {
  // The flags as statx tells them (one call, on the folder held); where it does not, as the
  // file system's own call (FS_IOC_GETFLAGS) tells them.
  constexpr uint64_t kKeeps = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  struct statx folder_stat;
  if (::statx(folder, ".", 0, 0, &folder_stat) == 0 &&
      (folder_stat.stx_attributes_mask & kKeeps) == kKeeps) {
    return (folder_stat.stx_attributes & kKeeps) != 0 ? Failure(kFolderKeepsFiles) : Failure();
  }
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure();  // the create that follows tells its own reason
  int flags = 0;
  const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (known && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
    return Failure(kFolderKeepsFiles);
  }
  return Failure();
}

// Holds a lock on the new file open as fd for as long as it is new: an open-file-description
// lock, on a handle of its own (a close of the stream before the rename keeps it), which any
// process of any PID namespace sees, and which goes with the process however it ends. The
// sweep of stale temporary files removes only a file whose lock it can take. Taken before the
// file has a name where files without a name can be had; -1 where the file system has no locks.
int HoldNewFileLock(int fd) {
  const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return -1;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(held, F_OFD_SETLK, &lock) != 0) {
    ::close(held);
    return -1;
  }
  return held;
}

void LetGoOfLock(NewFile& file) {
  if (file.Lock >= 0) ::close(file.Lock);
  file.Lock = -1;
}

// Whether unnamed files can be named: through the file's own entry below /proc.
bool CanNameUnnamedFiles() {
  static const bool has_proc = ::access("/proc/self/fd", F_OK) == 0;
  return has_proc;
}

// Links the unnamed file to leaf in folder. Nothing is allocated: it may run while the
// interruptions wait (see CleanupSlot).
Failure LinkUnnamed(const NewFile& file, int folder, const std::string& leaf) {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", ::fileno(file.File));
  return ::linkat(AT_FDCWD, self, folder, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0 ? Failure()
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
// The caches of the run below (the folders swept, the last volume asked about for room), taken
// under this lock: outputs may be written on several threads at once.
std::mutex run_caches_lock;
std::set<FileId>* scanned_folders = nullptr;
std::vector<StaleTemporary>* stale_temporaries = nullptr;
FileId working_folder_id;  // 0 until taken

}  // namespace

bool GetFileId(const std::string& name, FileId& id) {
  if (HoldsNul(name)) return false;
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return false;
  id = IdOf(st);
  return true;
}

void ReleasePlace(FilePlace& place) {
  if (place.Folder >= 0) ::close(place.Folder);
  place = FilePlace();
}

namespace {

// Makes place's folder the one that the folder part folder (ending in "/") leads to from it,
// one part at a time: each symbolic link on the way is looked at before it is followed, so that
// the rule of shared folders holds for every part of a name, not only its last. foreign: the way
// passes a link of another user in a sticky, world-writable folder, which is not followed.
Failure WalkToFolder(const std::string& folder, FilePlace& place, int& links, bool& foreign) {
  const auto move_to = [&](int next) {
    if (place.Folder >= 0) ::close(place.Folder);
    place.Folder = next;
  };
  std::deque<std::string> parts;
  const auto add_parts = [&](const std::string& path) {
    // In front of what is still to walk, in their order.
    std::vector<std::string> found;
    size_t at = 0;
    while (at <= path.size()) {
      const size_t end = std::min(path.find('/', at), path.size());
      if (end > at) found.push_back(path.substr(at, end - at));
      at = end + 1;
    }
    parts.insert(parts.begin(), found.begin(), found.end());
    if (!path.empty() && path[0] == '/') {
      const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (root < 0) return Failed();
      move_to(root);
    }
    return Failure();
  };
  if (const Failure error = add_parts(folder); error) return error;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    struct stat st;
    if (part != ".." && ::fstatat(FolderOf(place), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinkSteps) return Failure(ELOOP);
      if (IsForeign(FolderOf(place), st)) {
        foreign = true;
        return Failure();
      }
      char target[4096];
      const ssize_t length = ::readlinkat(FolderOf(place), part.c_str(), target, sizeof target);
      if (length < 0) return Failed();
      if (length == 0 || static_cast<size_t>(length) >= sizeof target) {
        return Failure(ENAMETOOLONG);
      }
      if (const Failure error = add_parts(std::string(target, static_cast<size_t>(length)));
          error) {
        return error;
      }
      continue;
    }
    // A folder (or what the system refuses, with its reason): never a link, which was looked at.
    const int next =
        ::openat(FolderOf(place), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return Failed();
    move_to(next);
  }
  return Failure();
}

}  // namespace

Failure LookAtName(const std::string& name, FilePlace& place, bool replace_link) {
  ReleasePlace(place);
  if (HoldsNul(name)) return InvalidNameError();
  if (name.empty()) return NoSuchFileError();
  const auto fail = [&](const Failure& error) {
    ReleasePlace(place);
    return error;
  };
  std::string path = name;
  int links = 0;  // followed on the way, in folder parts and as the last part
  for (int step = 0;; ++step) {
    const size_t start = FileNamePartStart(path);
    const std::string leaf = path.substr(start);
    if (start > 0) {
      const std::string folder = path.substr(0, start);
      bool foreign = false;
      if (const Failure error = WalkToFolder(folder, place, links, foreign); error) {
        return fail(error);
      }
      if (foreign) {
        ReleasePlace(place);
        place.Leaf = leaf;
        place.Kind = FileKind::kForeignLink;
        return Failure();
      }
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
      const Failure error = Failed();
      if (IsNoSuchFile(error)) return Failure();  // a new name
      return fail(error);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinkSteps) return fail(Failure(ELOOP));
      if (IsForeign(FolderOf(place), st)) {
        ReleasePlace(place);
        place.Leaf = leaf;
        place.Kind = FileKind::kForeignLink;
        return Failure();
      }
      struct stat target_stat;
      if (replace_link && step == 0) {
        const bool target = ::fstatat(FolderOf(place), leaf.c_str(), &target_stat, 0) == 0;
        if (!target || S_ISREG(target_stat.st_mode)) {
          place.Kind = FileKind::kLink;
          if (target) {
            place.Id = IdOf(target_stat);
            place.Mode = static_cast<uint32_t>(target_stat.st_mode & 0777);
          }
          return Failure();
        }
      }
      char target[4096];
      const ssize_t length = ::readlinkat(FolderOf(place), leaf.c_str(), target, sizeof target);
      if (length < 0) return fail(Failed());
      if (length == 0 || static_cast<size_t>(length) >= sizeof target) {
        return fail(Failure(ENAMETOOLONG));
      }
      path.assign(target, static_cast<size_t>(length));
      continue;  // a relative target from the link's folder, held open
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && IsForeign(FolderOf(place), st)) {
      ReleasePlace(place);
      place.Leaf = leaf;
      place.Kind = FileKind::kForeignSpecial;
      return Failure();
    }
    place.Kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                 : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                       : FileKind::kOther;
    place.Id = IdOf(st);
    place.Mode = static_cast<uint32_t>(st.st_mode & 0777);
    return Failure();
  }
}

bool IsPlaceWritable(const FilePlace& place) {
  return ::faccessat(FolderOf(place), place.Leaf.c_str(), W_OK, 0) == 0;
}

bool GetPlaceFileId(const FilePlace& place, FileId& id) {
  struct stat st;
  if (::fstatat(FolderOf(place), place.Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  id = IdOf(st);
  return true;
}

Failure OpenInPlace(const FilePlace& place, std::FILE*& file) {
  file = nullptr;
  // Without waiting: a pipe that nobody reads fails at once (ENXIO) instead of waiting for a
  // reader for ever. The writes that follow wait as they should.
  const int fd = ::openat(FolderOf(place), place.Leaf.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const Failure error = Failed();
    struct stat st;
    const bool pipe =
        ::fstatat(FolderOf(place), place.Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISFIFO(st.st_mode);
    return error.Code() == ENXIO && pipe ? Failure(kPipeWithoutReader) : error;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const Failure error = Failed();
    ::close(fd);
    return error;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || !(IdOf(st) == place.Id)) {
    ::close(fd);
    return Failure(EAGAIN);  // turned into something else since the look
  }
  file = ::fdopen(fd, "wb");
  if (file != nullptr) return Failure();
  const Failure error = Failed();
  ::close(fd);
  return error;
}

Failure CreateFileBeside(const FilePlace& place, NewFile& file) {
  file = NewFile();
  const NewFileFault injected = TakeNewFileFault();
  file.Cleanup = injected == NewFileFault::kNoCleanupSlot ? -1 : HoldSlot();
  if (file.Cleanup < 0) return Failure(EAGAIN);  // as many new files as the table holds
  if (injected != NewFileFault::kNone) {
    FreeSlot(file.Cleanup);
    file.Cleanup = -1;
    return Failure(NewFileFaultErrno(injected));
  }
  const int folder = FolderOf(place);
  // A file for a name that is there gets a temporary name beside it, as does every file where
  // files without a name cannot be had.
  if (place.Kind != FileKind::kNone || !CanNameUnnamedFiles()) {
    if (const Failure kept = CheckFolderLetsFilesGo(folder); kept) {
      FreeSlot(file.Cleanup);
      return kept;
    }
  }
  int fd = -1;
  if (CanNameUnnamedFiles()) {
    fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    file.Unnamed = fd >= 0;
    if (file.Unnamed) file.Lock = HoldNewFileLock(fd);
  }
  Failure error;
  if (fd < 0 && place.Kind == FileKind::kNone && CanNameUnnamedFiles()) {
    // A temporary name after all.
    if (const Failure kept = CheckFolderLetsFilesGo(folder); kept) {
      FreeSlot(file.Cleanup);
      return kept;
    }
  }
  for (int attempt = 0; fd < 0 && attempt < kTemporaryTries; ++attempt) {
    const std::string temporary = TemporaryLeaf(place.Leaf, ProcessNumber(), attempt);
    {
      // Made and armed in one step: a name that was taken is someone else's, and is not armed.
      InterruptsBlocked blocked;
      if (!MoveSlot(file.Cleanup, kHeld, kChanging)) {
        error = Failure(kInterrupted);
        break;
      }
      fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
      error = fd < 0 ? Failed() : Failure();
      if (fd >= 0) {
        ArmSlot(file.Cleanup, folder, temporary);
      } else {
        cleanup_slots[file.Cleanup].state.store(kHeld);
      }
    }
    if (fd >= 0) {
      file.Temporary = temporary;
      file.Lock = HoldNewFileLock(fd);
    }
    if (fd < 0 && error.Code() != EEXIST) break;
  }
  if (fd < 0) {
    FreeSlot(file.Cleanup);
    return error;
  }
  // The replaced file's permissions carry over, umask or not.
  if (place.Kind == FileKind::kRegular || (place.Kind == FileKind::kLink && place.Id.Index != 0)) {
    (void)::fchmod(fd, place.Mode);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0) file.Id = IdOf(st);
  file.File = ::fdopen(fd, "wb");
  if (file.File == nullptr) {
    error = Failed();
    ::close(fd);
    DiscardNewFile(place, file);
    return error;
  }
  return Failure();
}

namespace {

// The volume ReserveFileSpace asked about last, and whether reserving room pays there.
uint64_t reserve_volume = 0;
bool reserve_pays = false;

}  // namespace

void ReserveFileSpace(NewFile& file, uint64_t size) {
  if (file.File == nullptr || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return;
  const int fd = ::fileno(file.File);
  {
    std::lock_guard<std::mutex> caches(run_caches_lock);
    // Asked only of ext4, which otherwise finds room block by block as the writes come in:
    // there the reservation makes a picture about a fifth cheaper. On XFS, Btrfs and tmpfs it
    // makes one dearer instead (picture_bench, its reserved baseline). The answer is kept for
    // the volume last asked about, as a run writes its pictures on one.
    if (file.Id.Volume == 0 || file.Id.Volume != reserve_volume) {
      struct statfs volume;
      reserve_pays = ::fstatfs(fd, &volume) == 0 && volume.f_type == EXT4_SUPER_MAGIC;
      reserve_volume = file.Id.Volume;
    }
    if (!reserve_pays) return;
  }
  // The blocks only: the file's length stays as the writes make it. A failure (no room, past
  // the size limit) is left to the write, which then reports it as a write.
  (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

Failure PutInPlace(const FilePlace& place, NewFile& file) {
  const int folder = FolderOf(place);
  // The link and the rename, each with its step of the cleanup table, with the interruptions
  // held back for the thread (an interruption meanwhile is handled once the name is in place).
  InterruptsBlocked blocked;
  if (file.Unnamed) {
    // A new name is linked at once; the file stays unnamed up to this moment.
    Failure error =
        place.Kind == FileKind::kNone ? LinkUnnamed(file, folder, place.Leaf) : Failure(EEXIST);
    if (!error) {
      file.Unnamed = false;
      FreeSlot(file.Cleanup);
      LetGoOfLock(file);
      return Failure();
    }
    if (error.Code() != EEXIST) return error;
    // A name that is there is replaced by a rename, so the file gets a temporary name for the
    // moment between the link and the rename, linked and armed in one step. A name made since
    // the look (by another process) needs the folder's check still.
    if (place.Kind == FileKind::kNone) {
      if (const Failure kept = CheckFolderLetsFilesGo(folder); kept) return kept;
    }
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
      const std::string temporary = TemporaryLeaf(place.Leaf, ProcessNumber(), attempt);
      if (!MoveSlot(file.Cleanup, kHeld, kChanging)) return Failure(kInterrupted);
      error = LinkUnnamed(file, folder, temporary);
      if (!error) {
        ArmSlot(file.Cleanup, folder, temporary);
      } else {
        cleanup_slots[file.Cleanup].state.store(kHeld);
      }
      if (!error) file.Temporary = temporary;
      if (error.Code() != EEXIST) break;
    }
    if (error) return error;
    file.Unnamed = false;
  }
  if (file.Temporary.empty()) {
    FreeSlot(file.Cleanup);
    LetGoOfLock(file);
    return Failure();
  }
  // Renamed and disarmed in one step; a rename that fails leaves the name to be removed.
  Failure error;
  if (!MoveSlot(file.Cleanup, kArmed, kChanging)) return Failure(kInterrupted);
  if (::renameat(folder, file.Temporary.c_str(), folder, place.Leaf.c_str()) != 0) {
    error = Failed();
    ::unlinkat(folder, file.Temporary.c_str(), 0);
  }
  cleanup_slots[file.Cleanup].state.store(kHeld);
  file.Temporary.clear();
  FreeSlot(file.Cleanup);
  LetGoOfLock(file);
  return error;
}

void DiscardNewFile(const FilePlace& place, NewFile& file) {
  if (file.File != nullptr) std::fclose(file.File);
  file.File = nullptr;
  if (!file.Temporary.empty() && file.Cleanup >= 0) {
    // Removed and disarmed in one step; a closed slot's name is the handler's.
    InterruptsBlocked blocked;
    if (MoveSlot(file.Cleanup, kArmed, kChanging)) {
      ::unlinkat(FolderOf(place), file.Temporary.c_str(), 0);
      cleanup_slots[file.Cleanup].state.store(kHeld);
    }
  }
  FreeSlot(file.Cleanup);
  LetGoOfLock(file);
  file = NewFile();
}

namespace {

// Removes the temporary file name in folder when it is surely stale: a regular file of this
// user's whose lock (HoldNewFileLock) no live run holds, whatever its process number says in
// this PID namespace. The name is a temporary one, which no run renames anything onto: while
// the lock is taken it leads to the file whose lock it is, or to nothing.
void RemoveIfStale(int folder, const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Read, or written where the file's mode (that of the file it was to replace) allows that only.
  bool reading = true;
  int fd = ::openat(folder, name.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) {
    reading = false;
    fd = ::openat(folder, name.c_str(), O_WRONLY | kFlags);
  }
  if (fd < 0) return;
  struct stat st;
  struct flock probe = {};
  probe.l_type = reading ? F_RDLCK : F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      ::fcntl(fd, F_OFD_SETLK, &probe) == 0) {
    struct stat now;
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == st.st_ino && now.st_dev == st.st_dev) {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
  ::close(fd);
}

}  // namespace

void RemoveStaleTemporaries(const FilePlace& place) {
  const int folder = FolderOf(place);
  std::lock_guard<std::mutex> caches(run_caches_lock);
  // The working folder's identity is taken once (for the whole process).
  FileId folder_id = place.Folder < 0 ? working_folder_id : FileId();
  if (folder_id.Index == 0) {
    struct stat folder_stat;
    if (::fstatat(folder, ".", &folder_stat, 0) != 0) return;
    folder_id = IdOf(folder_stat);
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
    RemoveIfStale(folder, name);
  }
}

void StartThreadsWithoutInterrupts(const std::function<void()>& start) {
  InterruptsBlocked blocked;
  start();  // the threads inherit the mask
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
    // A second interruption waits while the handler runs, so that it never comes between the
    // handler's removal of a name and its note of it.
    sigemptyset(&action.sa_mask);
    for (const int blocked : kInterruptSignals) sigaddset(&action.sa_mask, blocked);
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
  // A program that has no installation around it, but its defaults laid out beside it as an
  // installation has them: the build tree's (build/cavalith, build/share/cavalith/).
  const std::string beside = folder + "/share/cavalith/";
  if (!IsFolder(data) && IsFolder(beside)) return beside;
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

bool IsSystemHelpOption(const std::string&) { return false; }

// The shell has expanded the patterns.
std::vector<std::string> ExpandNamePattern(const std::string& name) { return {name}; }

std::string FileNameKey(const std::string& name) { return name; }

size_t UsableProcessorCount() {
  if (const size_t injected = InjectedProcessorCount(); injected > 0) return injected;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<size_t>(online) : 1;
}

namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Failure ListenOnLoopback(uint16_t port, SocketHandle& listener, uint16_t& bound_port) {
  listener = kNoSocket;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failed();
  // A port that an ended run's connections still hold (TIME_WAIT) can be taken again; one that
  // a listening program holds cannot (on Linux SO_REUSEADDR does not share a listening port).
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = LoopbackAddress(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    const Failure error = Failed();
    ::close(fd);
    return error;
  }
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const Failure error = Failed();
    ::close(fd);
    return error;
  }
  bound_port = ntohs(address.sin_port);
  listener = fd;
  return Failure();
}

bool IsAddressInUse(const Failure& error) { return error.Code() == EADDRINUSE; }

Failure AcceptConnection(SocketHandle listener, SocketHandle& connection) {
  connection = kNoSocket;
  const int fd =
      ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED ? Failure() : Failed();
  }
  connection = fd;
  return Failure();
}

Failure ConnectToLoopback(uint16_t port, SocketHandle& connection) {
  connection = kNoSocket;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failed();
  const sockaddr_in address = LoopbackAddress(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const Failure error = Failed();
    ::close(fd);
    return error;
  }
  connection = fd;
  return Failure();
}

Failure ReceiveSome(SocketHandle socket, char* buffer, size_t size, size_t& received) {
  received = 0;
  const ssize_t count = ::recv(static_cast<int>(socket), buffer, size, 0);
  if (count < 0) return Failed();
  received = static_cast<size_t>(count);
  return Failure();
}

Failure SendSome(SocketHandle socket, const char* data, size_t size, size_t& sent) {
  sent = 0;
  const ssize_t count = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
  if (count < 0) return Failed();
  sent = static_cast<size_t>(count);
  return Failure();
}

bool WouldBlock(const Failure& error) {
  return error.Code() == EAGAIN || error.Code() == EWOULDBLOCK || error.Code() == EINTR;
}

void CloseSocket(SocketHandle socket) {
  if (socket != kNoSocket) ::close(static_cast<int>(socket));
}

Failure WaitForSockets(std::vector<SocketWait>& waits, int timeout_ms) {
  std::vector<pollfd> polled(waits.size());
  for (size_t i = 0; i < waits.size(); ++i) {
    polled[i].fd = static_cast<int>(waits[i].Socket);
    polled[i].events =
        static_cast<short>((waits[i].Read ? POLLIN : 0) | (waits[i].Write ? POLLOUT : 0));
  }
  const int ready = ::poll(polled.data(), polled.size(), timeout_ms);
  if (ready < 0) return errno == EINTR ? Failure() : Failed();
  for (size_t i = 0; i < waits.size(); ++i) {
    waits[i].Readable = (polled[i].revents & POLLIN) != 0;
    waits[i].Writable = (polled[i].revents & POLLOUT) != 0;
    waits[i].Broken = (polled[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return Failure();
}

// The watch: inotify on the folder of each name, which also sees a file renamed over one of
// them, and on the folder of the file a link at a name leads to; the names' stamps where inotify
// cannot be had.
struct NameWatch::State {
  int Notify = -1;
  // Watch descriptor and leaf of each file watched: one folder reached by two paths (a link's
  // and the name's own) has one descriptor.
  std::set<std::pair<int, std::string>> Watched;
  std::vector<std::string> Names;
  std::vector<std::string> Stamps;  // without inotify: each name's FileStamp
};

NameWatch::NameWatch() : state_(new State) {}

NameWatch::~NameWatch() {
  if (state_->Notify >= 0) ::close(state_->Notify);
}

void NameWatch::Watch(const std::vector<std::string>& names) {
  State& state = *state_;
  if (state.Notify >= 0) ::close(state.Notify);
  state = State();
  state.Names = names;
  state.Notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  for (const std::string& name : names) {
    std::vector<std::string> files = {name};
    if (char* real = ::realpath(name.c_str(), nullptr); real != nullptr) {
      files.emplace_back(real);
      std::free(real);
    }
    for (const std::string& file : files) {
      if (state.Notify < 0) break;
      const size_t start = FileNamePartStart(file);
      const std::string folder = start == 0 ? std::string(".") : file.substr(0, start);
      const int descriptor =
          ::inotify_add_watch(state.Notify, folder.c_str(),
                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF);
      if (descriptor < 0) {
        // No watch to be had (too many, or no such folder yet): the stamps instead.
        ::close(state.Notify);
        state.Notify = -1;
        break;
      }
      state.Watched.insert({descriptor, file.substr(start)});
    }
  }
  if (state.Notify < 0) {
    for (const std::string& name : names) state.Stamps.push_back(FileStamp(name));
  }
}

bool NameWatch::WaitForChange(int timeout_ms) {
  State& state = *state_;
  if (state.Notify < 0) return WaitForStampChange(state.Names, state.Stamps, timeout_ms);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    pollfd polled{state.Notify, POLLIN, 0};
    const int ready = ::poll(&polled, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready <= 0) {
      if (ready < 0 && errno == EINTR && left > 0) continue;
      return false;
    }
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
      const ssize_t length = ::read(state.Notify, buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Events lost, or a folder itself removed or moved: any name may have changed.
        if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0) {
          changed = true;
          continue;
        }
        const std::string leaf = event->len > 0 ? std::string(event->name) : std::string();
        if (state.Watched.count({event->wd, leaf}) != 0) changed = true;
      }
    }
    if (changed) return true;
  }
}

}  // namespace cavalith
