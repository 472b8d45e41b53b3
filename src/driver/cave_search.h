// Which cave files the NAMEs of a command give: a cave file as it stands, or a folder with the
// cave files of its whole tree.
#ifndef CAVALITH_DRIVER_CAVE_SEARCH_H_
#define CAVALITH_DRIVER_CAVE_SEARCH_H_

#include <string>
#include <vector>

namespace cavalith {

// One cave file found.
struct FoundCaveFile {
  std::string Name;  // the NAME, or the NAME's folder with the path below it
  // Empty, or why the file is not to be opened (the entry is no regular file, or a folder of
  // the tree cannot be read: then Name is that folder's), as a detail line says it.
  std::string Refusal;
};

// What the NAMEs give.
struct CaveFileSearch {
  std::vector<FoundCaveFile> Files;  // in the order of the NAMEs
  std::vector<std::string> Empty;    // the NAMEs that are folders without any cave file
};

// True when name ends in ".bd", in any case.
bool IsCaveFileName(const std::string& name);

// The cave files that names give, in their order. Each NAME is first expanded as the platform
// expands patterns (ExpandNamePattern). A folder gives the files of its tree whose names end in
// ".bd" (in any case): its own in natural order (NaturalLess), then those of each subfolder in
// natural order of their names, at any depth; folders whose names begin with "." are left
// out, and a folder met again through a link is not walked twice. An entry that is a pipe, a
// socket or a device is given with its refusal and is never opened. Any other name is a cave
// file as it stands, whether or not it exists.
CaveFileSearch FindCaveFiles(const std::vector<std::string>& names);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_CAVE_SEARCH_H_
