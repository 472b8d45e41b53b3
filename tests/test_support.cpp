// Shared fixture of the unit tests.
#include "test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "base/messages.h"
#include "base/output_files.h"
#include "base/resource_files.h"
#include "driver/run_sequence.h"

namespace cavalith {

void CavalithTest::SetUp() {
  ResetProgramState();
  console_.clear();
  SetConsoleForTest(&console_, "");
  old_dir_ = std::filesystem::current_path();
  // A folder of a new random name: creating it fails when the name is taken.
  std::random_device random;
  bool made = false;
  for (int attempt = 0; attempt < 100 && !made; ++attempt) {
    dir_ = std::filesystem::temp_directory_path() / ("cavalith_unit_" + std::to_string(random()));
    std::error_code error;
    made = std::filesystem::create_directory(dir_, error);
  }
  ASSERT_TRUE(made) << "no scratch folder in " << std::filesystem::temp_directory_path();
  std::filesystem::current_path(dir_);
  // The installed data folder is one the test makes when it needs it, never a real installation.
  SetInstalledDataFolderForTest((dir_ / "installed").string() + "/");
}

void CavalithTest::TearDown() {
  ResetProgramState();
  SetInstalledDataFolderForTest("");
  std::filesystem::current_path(old_dir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void CavalithTest::SetConsoleInput(const std::string& input) {
  SetConsoleForTest(&console_, input);
}

void CavalithTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> CavalithTest::Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string CavalithTest::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void CavalithTest::OpenTestLog() {
  CloseLog();  // a log of an earlier case stays open no longer, or it could not be removed
  OpenLog();
}

std::string CavalithTest::LogText(bool skip_header) {
  if (LogStream != nullptr) std::fflush(LogStream);
  std::string text = ReadFile(kLogFileName);
  const std::string header =
      "Cavalith v 1.2 - Logfile\n========================================\n\n";
  if (skip_header && text.compare(0, header.size(), header) == 0) text.erase(0, header.size());
  return text;
}

bool CavalithTest::MakeSymlink(const std::string& target, const std::string& name) {
  std::error_code error;
  std::filesystem::create_symlink(target, name, error);
  return !error;
}

bool CavalithTest::MakeHardLink(const std::string& target, const std::string& name) {
  std::error_code error;
  std::filesystem::create_hard_link(target, name, error);
  return !error;
}

bool CavalithTest::MayWriteAnyFile() {
#ifdef _WIN32
  return false;  // a read-only file stays so for everybody
#else
  return geteuid() == 0;
#endif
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
