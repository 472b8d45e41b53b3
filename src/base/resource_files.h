// Resource files: "preferences.txt", "html_structure.txt" and an item graphics file named
// without a folder part are read from the working directory, as always; one that the working
// directory does not have is read from the program's installed data folder instead.
#ifndef CAVALITH_BASE_RESOURCE_FILES_H_
#define CAVALITH_BASE_RESOURCE_FILES_H_

#include <string>
#include <vector>

namespace cavalith {

class LineReader;

// The installed data folder, with a closing separator: on POSIX "share/cavalith/" in the folder
// above the one that holds the running executable (/usr/bin/cavalith: /usr/share/cavalith/), on
// Windows the executable's own folder. Found from the executable itself, never from PATH. Empty
// when the system does not tell where the executable is.
std::string InstalledDataFolder();

// Puts folder in place of the installed data folder (a closing separator included), for tests;
// an empty folder puts the one found from the executable back.
void SetInstalledDataFolderForTest(const std::string& folder);

// How OpenResourceFile names a file taken from the installed data folder.
enum class ResourceNotice { kInformation, kQuiet };

// Opens the resource file name into reader: from the working directory; when the working
// directory has no file of that name and the name has no folder part, from the installed data
// folder, named by information 14 ("Using " + the full path + ".") unless quiet. False when
// neither can be opened; the fault noted for the detail line then names both places.
bool OpenResourceFile(LineReader& reader, const std::string& name,
                      ResourceNotice notice = ResourceNotice::kInformation);

// The full paths of the files read from the installed data folder in this run.
const std::vector<std::string>& InstalledResourcesRead();

// Forgets the files read from the installed data folder (the test folder stays).
void ResetResourceFiles();

}  // namespace cavalith

#endif  // CAVALITH_BASE_RESOURCE_FILES_H_
