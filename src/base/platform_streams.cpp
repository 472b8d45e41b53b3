// What the program needs of open streams: the same on every system, through the C library's
// own calls, which every system has; only the calls of 64-bit positions have other names on
// Windows.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/platform.h"

namespace cavalith {

int GetStreamKind(std::FILE* f, StreamKind& kind) {
  struct stat st;
  if (::fstat(fileno(f), &st) != 0) return errno;
  kind = S_ISREG(st.st_mode)   ? StreamKind::kRegular
         : S_ISDIR(st.st_mode) ? StreamKind::kDirectory
                               : StreamKind::kOther;
  return 0;
}

// MinGW's ftello and fseeko take a 32-bit long there, wrong past 2 GiB.
#ifdef _WIN32
int64_t StreamPosition(std::FILE* f) { return ::_ftelli64(f); }

bool SetStreamPosition(std::FILE* f, int64_t position) {
  return ::_fseeki64(f, position, SEEK_SET) == 0;
}
#else
int64_t StreamPosition(std::FILE* f) { return static_cast<int64_t>(::ftello(f)); }

bool SetStreamPosition(std::FILE* f, int64_t position) {
  return ::fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0;
}
#endif

}  // namespace cavalith
