// What the program needs of open streams: the same on every system, through the C library's
// own calls, which every system has (their failures as the C library tells them); only the
// calls of 64-bit positions have other names on Windows.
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

// MinGW's ftello and fseeko take a 32-bit long there, wrong past 2 GiB.
#ifdef _WIN32
SystemError StreamPosition(std::FILE* f, int64_t& position) {
  position = ::_ftelli64(f);
  return position < 0 ? LastStreamError() : SystemError();
}

SystemError SetStreamPosition(std::FILE* f, int64_t position) {
  return ::_fseeki64(f, position, SEEK_SET) == 0 ? SystemError() : LastStreamError();
}
#else
SystemError StreamPosition(std::FILE* f, int64_t& position) {
  position = static_cast<int64_t>(::ftello(f));
  return position < 0 ? LastStreamError() : SystemError();
}

SystemError SetStreamPosition(std::FILE* f, int64_t position) {
  return ::fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0 ? SystemError()
                                                                  : LastStreamError();
}
#endif

}  // namespace cavalith
