// What differs between the systems the program runs on: file identity, creating and replacing
// files, the standard streams and the signals of the process. Everything above this unit calls
// it without asking which system it runs on.
#ifndef CAVALITH_DRIVER_PLATFORM_H_
#define CAVALITH_DRIVER_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace cavalith {

// True when a name holds a NUL byte: the system would see only the name cut short there, so
// no such name is ever handed to it.
inline bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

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
enum class FileKind { kNone, kRegular, kDirectory, kOther, kLink };

// Where a name leads, found by one look (LookAtName): the folder the file lies in, held open,
// and the file's name within that folder. Every later step works through these two, so what
// happens to the path afterwards (a link turned elsewhere, a folder renamed) cannot send a
// write anywhere else.
struct FilePlace {
  int Folder = -1;         // the folder held open; -1: the working folder (POSIX only)
  std::string FolderName;  // the folder's path with its separator; empty: the working folder
  std::string Leaf;        // the file's name within the folder
  FileKind Kind = FileKind::kNone;
  FileId Id;               // of the file found (0 for kNone and a link to nothing)
  uint32_t Mode = 0;       // its permission bits
};

// LookAtName's result for a symbolic link that another user planted in a shared folder.
constexpr int kForeignLinkError = -1;

// Finds where name leads, following symbolic links, and what is there. 0 when found (a place
// with Kind kNone is a name that does not exist yet); otherwise an errno value, or
// kForeignLinkError for a link that lies in a sticky, world-writable folder and belongs neither
// to that folder's owner nor to this user: such a link is never followed.
// With replace_link, a link at the name's last step that leads to a regular file or to nothing
// is not followed further: the place is the link itself (kLink), to be replaced by a new file.
int LookAtName(const std::string& name, FilePlace& place, bool replace_link = false);

// Lets go of the folder a place holds.
void ReleasePlace(FilePlace& place);

// True when this user may write the file at place.
bool IsPlaceWritable(const FilePlace& place);

// Opens the device or pipe found at place for writing in place; null with errno when it cannot,
// or when what is there now is another file than the one found.
std::FILE* OpenInPlace(const FilePlace& place);

// A new file in the folder of a place, made by CreateFileBeside and named by PutInPlace.
struct NewFile {
  std::FILE* File = nullptr;
  bool Unnamed = false;   // without a name until PutInPlace, where the system has such files
  std::string Temporary;  // its temporary name in the folder, while it has one
  FileId Id;              // the identity of the file made
};

// Makes the new file for place, with the permissions of the file found there (Kind kRegular)
// or those of any new file. Where the system allows, the file has no name until PutInPlace, so
// that nothing is left of it when the process ends before; otherwise it gets a temporary name
// ".NAME.NUMBER.tmp" (a short one of its own where that would be too long), which an
// interruption removes. 0 or an errno value.
int CreateFileBeside(const FilePlace& place, NewFile& file);

// Gives the new file, flushed, place's name, replacing whatever entry is there: the entry
// only, never the contents of another file. 0 or an errno value.
int PutInPlace(const FilePlace& place, NewFile& file);

// Closes a new file that is not to be named and removes the name it has, if any.
void DiscardNewFile(const FilePlace& place, NewFile& file);

// Removes the temporary files that earlier runs of this user left for place's name in its
// folder (".NAME.NUMBER.tmp" whose process is gone). What cannot be removed stays.
void RemoveStaleTemporaries(const FilePlace& place);

// Runs start, which starts threads, with the interruptions blocked for those threads, so that
// an interruption is always handled by the calling thread; its own mask stays as it was.
void StartThreadsWithoutInterrupts(const std::function<void()>& start);

// Where the file-name part of a path begins: after its last "/" (on Windows also after its last
// "\" or a drive's ":"); 0 for a name without a folder part.
size_t FileNamePartStart(const std::string& name);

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

// A write beyond the process's file-size limit must fail as a write (EFBIG), not end the run.
void IgnoreFileSizeLimitSignal();

// On an interruption (SIGINT, SIGTERM, SIGHUP where the system has them) the temporary name
// of the new file in progress (CreateFileBeside, PutInPlace) is removed, then the process ends as the signal would have ended it.
// An interruption the program was started to ignore stays ignored.
void InstallInterruptHandlers();

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_PLATFORM_H_
