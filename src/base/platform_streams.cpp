// What the program needs of open streams: the same on every system, through the C library's
// own calls, which every system has (their failures as the C library tells them). The calls of
// 64-bit positions have other names on Windows, and stand in the two system files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/platform.h"

namespace cavalith {

SystemError GetStreamKind(std::FILE* f, StreamKind& kind) {
  struct stat st;
  if (::fstat(fileno(f), &st) != 0) return LastStreamError();
  kind = S_ISREG(st.st_mode)   ? StreamKind::kRegular
         : S_ISDIR(st.st_mode) ? StreamKind::kDirectory
                               : StreamKind::kOther;
  return SystemError();
}

}  // namespace cavalith
