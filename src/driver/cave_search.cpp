// Which cave files the NAMEs of a command give.
#include "driver/cave_search.h"

#include <algorithm>
#include <set>

#include "base/natural_order.h"
#include "base/platform.h"

namespace cavalith {

namespace {

// Turns NAMEs into one list of files, in NAME order. Each NAME is expanded first; a result that is
// no folder is listed untested, and a folder is walked recursively by a walker that appends
// straight to that same list. A folder counts as empty when its walk leaves the list's length
// unchanged, so one that gave only a refusal is not among the empty ones.
constexpr const char* kNoRegularFile = "is a pipe, a socket or a device, not a cave file";

// Walks one folder of a tree: its cave files, then its subfolders.
class FolderWalk {
 public:
  explicit FolderWalk(std::vector<FoundCaveFile>& files) : files_(files) {}

  void Walk(const std::string& folder) {
    FileId id;
    // Noted before the subfolders are entered, so a link below that leads back here ends instead
    // of recursing.
    if (GetFileId(folder, id) && !walked_.insert(id).second) return;
    std::vector<FolderEntry> entries;
    if (const Failure error = ListFolder(folder, entries)) {
      files_.push_back({folder, FailureReason(error)});
      return;
    }
    const auto natural = [](const FolderEntry& a, const FolderEntry& b) {
      return NaturalLess(a.Name, b.Name);
    };
    std::sort(entries.begin(), entries.end(), natural);
    // The folder part ends in a separator already, or gets one.
    const std::string stem =
        FileNamePartStart(folder) == folder.size() ? folder : folder + std::string("/");
    // Two passes over one sorted list: with b.bd and a subfolder a, b.bd comes before a/x.bd.
    for (const FolderEntry& entry : entries) {
      if (entry.Kind == FileKind::kDirectory || !IsCaveFileName(entry.Name)) continue;
      files_.push_back(
          {stem + entry.Name, entry.Kind == FileKind::kOther ? kNoRegularFile : std::string()});
    }
    for (const FolderEntry& entry : entries) {
      if (entry.Kind == FileKind::kDirectory && entry.Name[0] != '.') Walk(stem + entry.Name);
    }
  }

 private:
  std::vector<FoundCaveFile>& files_;
  std::set<FileId> walked_;
};

}  // namespace

bool IsCaveFileName(const std::string& name) {
  // Keeps size() - 3 from wrapping below zero; ".bd" alone passes.
  if (name.size() < 3) return false;
  const std::string end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'b' || end[1] == 'B') && (end[2] == 'd' || end[2] == 'D');
}

CaveFileSearch FindCaveFiles(const std::vector<std::string>& names) {
  CaveFileSearch search;
  for (const std::string& name : names) {
    for (const std::string& expanded : ExpandNamePattern(name)) {
      if (!IsFolder(expanded)) {
        search.Files.push_back({expanded, {}});
        continue;
      }
      const size_t before = search.Files.size();
      // A new walker for each expanded name, so a folder named twice gives its files twice.
      FolderWalk(search.Files).Walk(expanded);
      if (search.Files.size() == before) search.Empty.push_back(expanded);
    }
  }
  return search;
}

}  // namespace cavalith
