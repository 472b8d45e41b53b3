// The names of the temporary files that stand for a new file until it gets its own name: built
// and read here alone, the same on every system, so that a run finds what an earlier run of
// either system left in a shared folder. Only the platform units use them.
#ifndef CAVALITH_BASE_PLATFORM_NAMES_H_
#define CAVALITH_BASE_PLATFORM_NAMES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace cavalith {

// A number that no other running process has: it makes names of temporary files unique. One
// of each system.
uint64_t ProcessNumber();

// ".LEAF.PROCESS.tmp", and ".LEAF.PROCESS-ATTEMPT.tmp" for a further attempt when a name was
// taken: hidden, unique to the process, and found again by a later run for the same leaf.
// Where that would pass the longest entry of the common file systems (255 bytes), a short
// name of the program's own, ".cavalith.PROCESS[-ATTEMPT].tmp".
std::string TemporaryLeaf(const std::string& leaf, uint64_t process, int attempt);

// Reads back the leaf and the process of a name that TemporaryLeaf built; false for any other
// name.
bool ParseTemporaryLeaf(const std::string& entry, std::string& leaf, uint64_t& process);

// What a look at a name finds, as a text that changes whenever the file there is written,
// replaced or removed: its size and time of last change, empty when there is none. The watch
// of names where the system tells nothing compares them.
std::string FileStamp(const std::string& name);

// The names looked at every tenth of a second, for at most timeout_ms milliseconds, until one's
// FileStamp differs from its entry in stamps (which then holds each name's new stamp); true when
// one did. The watch of names where the system tells nothing waits so.
bool WaitForStampChange(const std::vector<std::string>& names, std::vector<std::string>& stamps,
                        int timeout_ms);

}  // namespace cavalith

#endif  // CAVALITH_BASE_PLATFORM_NAMES_H_
