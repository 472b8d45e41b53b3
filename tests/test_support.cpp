// Shared fixture of the unit tests.
#include "test_support.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "driver/messages.h"
#include "driver/run_sequence.h"

namespace cavalith {

void CavalithTest::SetUp() {
  ResetProgramState();
  console_.clear();
  SetConsoleForTest(&console_, "");
  old_dir_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "cavalith_unit_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

void CavalithTest::TearDown() {
  ResetProgramState();
  std::filesystem::current_path(old_dir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void CavalithTest::SetConsoleInput(const std::string& input) { SetConsoleForTest(&console_, input); }

void CavalithTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CavalithTest::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void CavalithTest::OpenTestLog() { OpenLog(); }

std::string CavalithTest::LogText(bool skip_header) {
  if (LogStream != nullptr) std::fflush(LogStream);
  std::string text = ReadFile(kLogFileName);
  const std::string header = "Cavalith v 1.2 - Logfile\n========================================\n\n";
  if (skip_header && text.compare(0, header.size(), header) == 0) text.erase(0, header.size());
  return text;
}

int CavalithTest::ErrorCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& e) {
    return e.code;
  }
  return -1;
}

}  // namespace cavalith
