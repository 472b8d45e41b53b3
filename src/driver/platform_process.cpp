// The running program's own file and its console, as the system tells them.
#include "driver/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#include <climits>
#include <cstdlib>
#endif

namespace cavalith {

#ifdef _WIN32

std::string RunningExecutablePath() {
  // The path can be longer than MAX_PATH: the buffer grows until the whole path fits.
  std::vector<wchar_t> wide(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0) return {};
    if (length < wide.size()) {
      wide.resize(length);
      break;
    }
    if (wide.size() >= 32768) return {};  // no longer path exists
    wide.resize(wide.size() * 2);
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string path(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), path.data(), size,
                      nullptr, nullptr);
  return path;
}

uint32_t ConsoleProcessCount() {
  DWORD processes[2];
  return static_cast<uint32_t>(GetConsoleProcessList(processes, 2));
}

bool StandardInputIsConsole() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

#else  // POSIX

std::string RunningExecutablePath() {
#if defined(__APPLE__)
  char raw[PATH_MAX];
  uint32_t size = sizeof raw;
  if (_NSGetExecutablePath(raw, &size) != 0) return {};
  char resolved[PATH_MAX];
  return realpath(raw, resolved) != nullptr ? std::string(resolved) : std::string();
#else
  // Linux (and systems with a Linux-like /proc): the link to the running file.
  for (const char* link : {"/proc/self/exe", "/proc/curproc/exe", "/proc/curproc/file"}) {
    std::vector<char> buffer(256);
    for (;;) {
      const ssize_t length = ::readlink(link, buffer.data(), buffer.size());
      if (length < 0) break;
      if (static_cast<size_t>(length) < buffer.size()) {
        return std::string(buffer.data(), static_cast<size_t>(length));
      }
      buffer.resize(buffer.size() * 2);
    }
  }
  return {};
#endif
}

uint32_t ConsoleProcessCount() { return 0; }

bool StandardInputIsConsole() { return ::isatty(STDIN_FILENO) == 1; }

#endif  // _WIN32

}  // namespace cavalith
