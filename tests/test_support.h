// Shared fixture of the unit tests: fresh program state, a scratch working directory and the
// console captured in memory.
#ifndef CAVALITH_TESTS_TEST_SUPPORT_H_
#define CAVALITH_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace cavalith {

// False in the Windows build: there the tests meet no /dev/full, no POSIX file modes and no
// symbolic links they can count on, and leave out what needs them.
#ifdef _WIN32
inline constexpr bool kPosixSystem = false;
#else
inline constexpr bool kPosixSystem = true;
#endif

// True where a new file can be made without a name and named once complete (Linux).
#ifdef __linux__
inline constexpr bool kLinuxSystem = true;
#else
inline constexpr bool kLinuxSystem = false;
#endif

// Skips the rest of a test that needs what only a POSIX system offers (see kPosixSystem).
#define SKIP_WITHOUT_POSIX()                                                 \
  do {                                                                       \
    if (!::cavalith::kPosixSystem) {                                         \
      GTEST_SKIP() << "needs symbolic links, /dev/full or POSIX file modes"; \
    }                                                                        \
  } while (0)

class CavalithTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the text that the console reads from (the question and the waits).
  void SetConsoleInput(const std::string& input);
  // Writes a file into the scratch working directory.
  static void WriteFile(const std::string& name, const std::string& bytes);
  // Reads a whole file; empty when it does not exist.
  static std::string ReadFile(const std::string& name);
  // The names in a folder, hidden ones included.
  static std::set<std::string> Names(const std::filesystem::path& folder = ".");
  // Opens the log as the run would, with its header.
  void OpenTestLog();
  // The log's text so far (after the header when skip_header).
  std::string LogText(bool skip_header = true);
  // Makes name a symbolic link to target, or a second name of the file target; false when it
  // cannot.
  static bool MakeSymlink(const std::string& target, const std::string& name);
  static bool MakeHardLink(const std::string& target, const std::string& name);
  // True when the user may write every file, write-protected or not (root).
  static bool MayWriteAnyFile();
  // Runs action and returns the code of the error it ends with, or -1 when it returns.
  static int ErrorCodeOf(const std::function<void()>& action);

  std::string console_;
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

}  // namespace cavalith

#endif  // CAVALITH_TESTS_TEST_SUPPORT_H_
