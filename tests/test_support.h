// Shared fixture of the unit tests: fresh program state, a scratch working directory and the
// console captured in memory.
#ifndef CAVALITH_TESTS_TEST_SUPPORT_H_
#define CAVALITH_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/console.h"
#include "base/output_files.h"
#include "base/resource_files.h"
#include "driver/run_report.h"
#include "report/fault.h"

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

// A fresh scratch working directory for each test, and the values a stage is handed: a sink
// that writes what a conversion would show to a console held in memory, the run's files, and the
// resource files (whose installed data folder is one the test makes when it needs it, never a
// real installation).
class CavalithTest : public ::testing::Test {
 protected:
  CavalithTest();
  void SetUp() override;
  void TearDown() override;

  // The console's text so far: what the run showed.
  const std::string& ConsoleText() const { return console_.Text; }
  // Whether the sink writes detail lines (the MessageDetails setting).
  void SetDetails(bool details) { report_.SetDetails(details); }
  // Gives the sink a new log, made as the run makes its log (over no input of files_, and
  // known to files_ as the log), without the header; LogText() is what it holds so far.
  void OpenTestLog();
  static std::string LogText() { return ReadFile(kLogFileName); }
  // Writes a file into the scratch working directory.
  static void WriteFile(const std::string& name, const std::string& bytes);
  // Writes small resource files a run reads into the scratch working directory: the preferences
  // text given, an item graphics file and a page template.
  static void WriteSmallResources(const std::string& preferences);
  // Reads a whole file; empty when it does not exist.
  static std::string ReadFile(const std::string& name);
  // The names in a folder, hidden ones included.
  static std::set<std::string> Names(const std::filesystem::path& folder = ".");
  // Makes name a symbolic link to target, or a second name of the file target; false when it
  // cannot.
  static bool MakeSymlink(const std::string& target, const std::string& name);
  static bool MakeHardLink(const std::string& target, const std::string& name);
  // True when the user may write every file, write-protected or not (root).
  static bool MayWriteAnyFile();
  // Runs action and returns the number of the error it raises, or -1 when it returns.
  static int ErrorCodeOf(const std::function<void()>& action);
  // Runs action and returns the fault it raises; a test failure when it raises none.
  static Fault FaultOf(const std::function<void()>& action);

  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
  BufferConsole console_;
  RunReport report_;  // the sink: console_ (and no log)
  RunFiles files_;
  ResourceFiles resources_;
};

}  // namespace cavalith

#endif  // CAVALITH_TESTS_TEST_SUPPORT_H_
