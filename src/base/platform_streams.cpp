// What the program needs of open streams: the same on every system, through the C library's
// own calls, which every system has (their failures as the C library tells them). The calls of
// 64-bit positions have other names on Windows, and stand in the two system files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/platform.h"
#include "base/platform_names.h"

namespace cavalith {

Failure GetStreamKind(std::FILE* f, StreamKind& kind) {
  struct stat st;
  if (::fstat(fileno(f), &st) != 0) return LastStreamError();
  kind = S_ISREG(st.st_mode)   ? StreamKind::kRegular
         : S_ISDIR(st.st_mode) ? StreamKind::kDirectory
                               : StreamKind::kOther;
  return Failure();
}

std::string FileStamp(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path = PathFromName(name);
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
  if (error) return "";
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return "";
  return std::to_string(size) + " " + std::to_string(time.time_since_epoch().count());
}

bool WaitForStampChange(const std::vector<std::string>& names, std::vector<std::string>& stamps,
                        int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    bool changed = false;
    for (size_t i = 0; i < names.size(); ++i) {
      std::string stamp = FileStamp(names[i]);
      if (stamp != stamps[i]) {
        stamps[i] = std::move(stamp);
        changed = true;
      }
    }
    if (changed) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 100)));
  }
}

}  // namespace cavalith
