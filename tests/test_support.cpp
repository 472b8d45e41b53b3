// Shared fixture of the unit tests.
#include "test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "base/platform.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

// A scratch folder of a new random name below the system's temporary folder: creating it fails
// when the name is taken.
std::filesystem::path NewScratchFolder() {
  std::random_device random;
  // Each attempt draws a new number, so a name already taken costs only one try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cavalith_unit_" + std::to_string(random()));
    std::error_code error;
    // True only when the folder was newly made. An existing one gives false, so two test processes
    // do not share a folder.
    if (std::filesystem::create_directory(dir, error)) return dir;
  }
  // The empty path stands for failure; SetUp checks for it.
  return {};
}

}  // namespace

// Members are initialized in the order the header declares them, so dir_ and files_ must stay
// declared before resources_, and console_ before report_.
CavalithTest::CavalithTest()
    : dir_(NewScratchFolder()),
      report_(console_),
      resources_((dir_ / "installed").string() + "/", &files_) {}

// Tests use plain relative names, which land in the scratch folder once it is the working
// directory. The old one is kept for TearDown.
void CavalithTest::SetUp() {
  ASSERT_FALSE(dir_.empty()) << "no scratch folder in " << std::filesystem::temp_directory_path();
  old_dir_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

void CavalithTest::TearDown() {
  SetPlatformFaults(PlatformFaults());  // the failures a test asked of the platform end with it
  report_.CloseLog();                   // an open file could not be removed on every system
  std::filesystem::current_path(old_dir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void CavalithTest::OpenTestLog() {
  report_.CloseLog();
  // As in a folder of its own: a log there would keep its name until this one is complete.
  std::error_code ignored;
  std::filesystem::remove(kLogFileName, ignored);
  ASSERT_FALSE(report_.MakeLog(files_, kLogFileName));
}

void CavalithTest::WriteFile(const std::string& name, const std::string& bytes) {
  // Binary mode keeps line ends as given; Windows would otherwise write each LF as CR LF.
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CavalithTest::WriteSmallResources(const std::string& preferences) {
  WriteFile(kPreferencesFileName, preferences);
  std::string graphics;
  for (const char* name : ItemDisplayName) {
    graphics += std::string("[") + name + "]\n";
    for (int row = 0; row < 16; ++row) graphics += "0123401234012340\n";
  }
  WriteFile("graphics_original.txt", graphics);
  WriteFile("html_structure.txt",
            "# # # # # # # # #HTML-begin#<h1>[GameName]</h1>\n#Caves-begin#<p>[Filename]</p>\n"
            "#Caves-end#</body>\n#HTML-end#\n");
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
  // A file that could not be opened yields no characters, so a missing file and an empty one look
  // the same to the caller.
  text << in.rdbuf();
  return text.str();
}

bool CavalithTest::MakeSymlink(const std::string& target, const std::string& name) {
  std::error_code error;
  // The error_code form reports failure without throwing, so a test can react to a system that
  // refuses links.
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

// Catches only Fault; any other exception goes on to the test framework.
int CavalithTest::ErrorCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& fault) {
    return Number(fault.Code);
  }
  return -1;
}

Fault CavalithTest::FaultOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& fault) {
    return fault;
  }
  // Records the failure without leaving the function, which still has to return a value; the Fault
  // below only fills that place.
  ADD_FAILURE() << "no fault raised";
  return Fault{ErrorCode::kOutOfMemory, {}, {}, {}};
}

}  // namespace cavalith
