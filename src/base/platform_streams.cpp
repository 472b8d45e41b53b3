// What the program needs of open streams: the same on every system, through the C library's
// own calls, which every system has.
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

int64_t StreamPosition(std::FILE* f) { return static_cast<int64_t>(ftello(f)); }

bool SetStreamPosition(std::FILE* f, int64_t position) {
  return fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0;
}

}  // namespace cavalith
