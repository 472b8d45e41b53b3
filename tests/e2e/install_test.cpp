// What `cmake --install` and the Debian package put where: the program, the default resource
// files, the documentation and a man page that formats without a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

// Every file the installation holds, below its prefix.
const std::set<std::string> kInstalledFiles = {
    "bin/cavalith",
    "share/cavalith/preferences.txt",
    "share/cavalith/graphics_original.txt",
    "share/cavalith/html_structure.txt",
    "share/doc/cavalith/README.md",
    "share/doc/cavalith/docs/cave-files.md",
    "share/doc/cavalith/docs/item-graphics.md",
    "share/doc/cavalith/docs/messages.md",
    "share/doc/cavalith/docs/templates.md",
    "share/doc/cavalith/docs/example_cave.png",
    "share/doc/cavalith/examples/README.md",
    "share/doc/cavalith/examples/crystal_depths.bd",
    "share/man/man1/cavalith.1",
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command with its output into the file log; its exit status.
int Shell(const std::string& command, const fs::path& log) {
  const int status = std::system((command + " >" + Quoted(log.string()) + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The regular files below top, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& top) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), top).string());
  }
  return files;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Env("CAVALITH_BUILD_DIR");
    cmake_ = Env("CAVALITH_CMAKE");
    cpack_ = Env("CAVALITH_CPACK");
    ASSERT_FALSE(build_.empty() || cmake_.empty() || cpack_.empty())
        << "CAVALITH_BUILD_DIR, CAVALITH_CMAKE and CAVALITH_CPACK must be set";
  }

  std::string build_, cmake_, cpack_;
  WorkDir dir_;
};

TEST_F(InstallTest, InstalledTree) {
  const fs::path prefix = dir_.path() / "prefix";
  ASSERT_EQ(Shell(Quoted(cmake_) + " --install " + Quoted(build_) + " --prefix " +
                      Quoted(prefix.string()),
                  dir_.path() / "install.log"),
            0)
      << dir_.Read("install.log");
  EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
  // The installed program runs, and the resource files are those of the repository.
  EXPECT_EQ(Shell(Quoted((prefix / "bin/cavalith").string()) + " --version",
                  dir_.path() / "version.log"),
            0);
  EXPECT_EQ(dir_.Read("version.log"), "Cavalith 1.2\n");
  for (const char* name : {"preferences.txt", "graphics_original.txt", "html_structure.txt"}) {
    dir_.CopyFromSource(std::string("resources/") + name, name);
    EXPECT_EQ(dir_.Read(std::string("prefix/share/cavalith/") + name), dir_.Read(name)) << name;
  }
  // The man page formats without a single warning.
  if (Shell("command -v groff", dir_.path() / "which.log") != 0) {
    GTEST_SKIP() << "groff is not installed: the man page is not checked";
  }
  EXPECT_EQ(Shell("groff -man -ww -z " + Quoted((prefix / "share/man/man1/cavalith.1").string()),
                  dir_.path() / "groff.log"),
            0);
  EXPECT_EQ(dir_.Read("groff.log"), "");
}

TEST_F(InstallTest, DebianPackage) {
  const fs::path out = dir_.path() / "packages";
  ASSERT_EQ(Shell(Quoted(cpack_) + " -G DEB -B " + Quoted(out.string()) + " --config " +
                      Quoted(build_ + "/CPackConfig.cmake"),
                  dir_.path() / "cpack.log"),
            0)
      << dir_.Read("cpack.log");
  fs::path deb;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << dir_.Read("cpack.log");
  // The same files as the installed tree, under /usr.
  const fs::path unpacked = dir_.path() / "unpacked";
  ASSERT_EQ(Shell("dpkg-deb -x " + Quoted(deb.string()) + " " + Quoted(unpacked.string()),
                  dir_.path() / "dpkg.log"),
            0)
      << dir_.Read("dpkg.log");
  EXPECT_EQ(FilesBelow(unpacked / "usr"), kInstalledFiles);
  EXPECT_EQ(FilesBelow(unpacked).size(), kInstalledFiles.size());  // nothing outside /usr
  ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(deb.string()) + " Package Version",
                  dir_.path() / "fields.log"),
            0);
  EXPECT_EQ(dir_.Read("fields.log"), "Package: cavalith\nVersion: 1.2\n");
}

}  // namespace
}  // namespace cavalith_e2e
