// What `cmake --install` and the Debian package put where: the program, the default resource
// files, the documentation (the user's guide, not the developer's README, with every link
// resolving where it is installed) and a man page that formats without a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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
    "share/cavalith/index_structure.txt",
    "share/doc/cavalith/README.md",
    "share/doc/cavalith/copyright",
    "share/doc/cavalith/changelog.gz",
    "share/doc/cavalith/cave-files.md",
    "share/doc/cavalith/checks.md",
    "share/doc/cavalith/item-graphics.md",
    "share/doc/cavalith/messages.md",
    "share/doc/cavalith/templates.md",
    "share/doc/cavalith/example_cave.png",
    "share/doc/cavalith/examples/README.md",
    "share/doc/cavalith/examples/crystal_depths.bd",
    "share/lintian/overrides/cavalith",
    "share/man/man1/cavalith.1.gz",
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

// The bytes of a file; empty when it cannot be read.
std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The regular files below top, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& top) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), top).string());
  }
  return files;
}

// Runs the documentation's link check on folder; its exit status, with what it said in log.
int CheckDocLinks(const std::string& cmake, const fs::path& folder, const fs::path& log) {
  return Shell(Quoted(cmake) + " -DDOCS=" + Quoted(folder.string()) + " -P " +
                   Quoted((SourceDir() / "packaging/check_doc_links.cmake").string()),
               log);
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

  // Installs the build into dir_/prefix; the prefix as the program sees itself (no links).
  fs::path Install() {
    const fs::path prefix = dir_.path() / "prefix";
    EXPECT_EQ(Shell(Quoted(cmake_) + " --install " + Quoted(build_) + " --prefix " +
                        Quoted(prefix.string()),
                    dir_.path() / "install.log"),
              0)
        << dir_.Read("install.log");
    return fs::canonical(prefix);
  }

  // Runs the installed program in folder below dir_ with the arguments, standard input empty;
  // console and standard error go to folder.console and folder.errors.
  int RunInstalled(const fs::path& prefix, const std::string& folder, const std::string& args) {
    return RunProgram((prefix / "bin/cavalith").string(), folder, args);
  }
  int RunProgram(const std::string& program, const std::string& folder, const std::string& args) {
    const fs::path dir = dir_.path() / folder;
    const std::string command = "cd " + Quoted(dir.string()) + " && " + Quoted(program) + " " +
                                args + " </dev/null 2>" +
                                Quoted((dir_.path() / (folder + ".errors")).string());
    return Shell(command, dir_.path() / (folder + ".console"));
  }

  // Runs program on the same game in two folders below dir_: "copied", with the shipped
  // resource files beside the game, and "empty", with none; each run must succeed.
  void RunWithAndWithoutResources(const std::string& program) {
    for (const char* folder : {"copied/", "empty/"}) {
      dir_.CopyFromSource("examples/crystal_depths.bd", std::string(folder) + "crystal_depths.bd");
    }
    for (const char* name : {"preferences.txt", "graphics_original.txt", "html_structure.txt"}) {
      dir_.CopyFromSource(std::string("resources/") + name, std::string("copied/") + name);
    }
    ASSERT_EQ(RunProgram(program, "copied", "crystal_depths.bd"), 0) << dir_.Read("copied.console");
    ASSERT_EQ(RunProgram(program, "empty", "crystal_depths.bd"), 0) << dir_.Read("empty.console");
  }

  // The build type of the build folder, from its cache.
  std::string BuildType() {
    const std::string cache = ReadWhole(fs::path(build_) / "CMakeCache.txt");
    const std::string key = "\nCMAKE_BUILD_TYPE:STRING=";
    const size_t at = cache.find(key);
    if (at == std::string::npos) return "";
    const size_t begin = at + key.size();
    return cache.substr(begin, cache.find('\n', begin) - begin);
  }

  std::string build_, cmake_, cpack_;
  WorkDir dir_;
};

// Removes every line "Using ... ." from text.
std::string WithoutUsingLines(const std::string& text) {
  std::string kept;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.rfind("Using ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

TEST_F(InstallTest, ResourceFilesComeFromTheInstalledDataFolder) {
  const fs::path prefix = Install();
  const std::string data = (prefix / "share/cavalith").string() + "/";
  const std::string using_preferences = "Using " + data + "preferences.txt.\n";
  const std::string using_graphics = "Using " + data + "graphics_original.txt.\n";
  const std::string using_template = "Using " + data + "html_structure.txt.\n";
  ASSERT_NO_FATAL_FAILURE(RunWithAndWithoutResources((prefix / "bin/cavalith").string()));
  EXPECT_EQ(dir_.Read("empty.errors"), "");
  const std::string copied = dir_.Read("copied.console");
  const std::string console = dir_.Read("empty.console");
  EXPECT_EQ(copied.find("Using "), std::string::npos) << copied;
  // Information 14 for each file, as it is read: the preferences and the item graphics after the
  // banner, the template as the page is begun.
  EXPECT_EQ(console.rfind(std::string(kShortBanner) + using_preferences + using_graphics, 0), 0u)
      << console;
  EXPECT_NE(console.find(using_template + "Writing HTML file... Done.\n"), std::string::npos)
      << console;
  EXPECT_EQ(WithoutUsingLines(console), copied);
  // The log has the same lines, each where it happens.
  const std::string copied_log = dir_.Read("copied/" + std::string(kLogName));
  const std::string log = dir_.Read("empty/" + std::string(kLogName));
  EXPECT_EQ(log.rfind(std::string(kLogHeader) + using_preferences + "Preferences:", 0), 0u) << log;
  EXPECT_NE(log.find(using_graphics + "Graphics file graphics_original.txt read.\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(using_template), std::string::npos) << log;
  EXPECT_EQ(WithoutUsingLines(log), copied_log);
  // The same pictures and page, and nothing written to the installed folder.
  std::set<std::string> outputs = FilesBelow(dir_.path() / "empty");
  outputs.erase(kLogName);
  EXPECT_EQ(outputs.size(), 18u);  // the game, 16 pictures and the page
  for (const std::string& name : outputs) {
    EXPECT_EQ(dir_.Read("empty/" + name), dir_.Read("copied/" + name)) << name;
  }
  EXPECT_EQ(FilesBelow(prefix / "share/cavalith"),
            (std::set<std::string>{"preferences.txt", "graphics_original.txt", "html_structure.txt",
                                   "index_structure.txt"}));

  // A file of the working directory comes first: only the two others are taken from the data
  // folder.
  dir_.CopyFromSource("examples/crystal_depths.bd", "mixed/crystal_depths.bd");
  dir_.CopyFromSource("resources/preferences.txt", "mixed/preferences.txt");
  ASSERT_EQ(RunInstalled(prefix, "mixed", "crystal_depths.bd"), 0);
  const std::string mixed = dir_.Read("mixed.console");
  EXPECT_EQ(mixed.find(using_preferences), std::string::npos) << mixed;
  EXPECT_NE(mixed.find(using_graphics), std::string::npos) << mixed;
  EXPECT_NE(mixed.find(using_template), std::string::npos) << mixed;
}

TEST_F(InstallTest, BuildTreeProgramFindsItsDefaultsAsTheInstalledOneDoes) {
  // The program of the build folder, its defaults in share/cavalith/ beside it.
  const std::string program = Env("CAVALITH_BUILD_BIN");
  const std::string data = (fs::path(program).parent_path() / "share/cavalith").string() + "/";
  ASSERT_NO_FATAL_FAILURE(RunWithAndWithoutResources(program));
  const std::string console = dir_.Read("empty.console");
  EXPECT_EQ(console.rfind(std::string(kShortBanner) + "Using " + data + "preferences.txt.\nUsing " +
                              data + "graphics_original.txt.\n",
                          0),
            0u)
      << console;
  EXPECT_NE(console.find("Using " + data + "html_structure.txt.\nWriting HTML file... Done.\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(WithoutUsingLines(console), dir_.Read("copied.console"));
  EXPECT_TRUE(dir_.Read("empty/crystal_depths.html") == dir_.Read("copied/crystal_depths.html"));
}

TEST_F(InstallTest, CollectionReadsTheInstalledResourceFilesOnceBeforeTheGames) {
  const fs::path prefix = Install();
  const std::string data = (prefix / "share/cavalith").string() + "/";
  dir_.CopyFromSource("examples/crystal_depths.bd", "games/a.bd");
  dir_.CopyFromSource("examples/crystal_depths.bd", "games/b.bd");
  ASSERT_EQ(RunInstalled(prefix, "games", "--collection a.bd b.bd"), 0)
      << dir_.Read("games.console");
  const std::string console = dir_.Read("games.console");
  std::string using_lines;
  for (const char* name :
       {"preferences.txt", "graphics_original.txt", "html_structure.txt", "index_structure.txt"}) {
    using_lines += "Using " + data + name + ".\n";
  }
  // Each once, after the banner and before the first game.
  EXPECT_EQ(
      console.rfind(
          std::string(kShortBanner) + using_lines + "Game 1 of 2: a.bd\nName of BD game: ", 0),
      0u)
      << console;
  size_t using_count = 0;
  for (size_t at = console.find("\nUsing "); at != std::string::npos;
       at = console.find("\nUsing ", at + 1)) {
    ++using_count;
  }
  EXPECT_EQ(using_count, 4u) << console;
  EXPECT_NE(dir_.Read("games/index.html").find("<a href=\"b.html\">Crystal Depths</a>"),
            std::string::npos);
}

TEST_F(InstallTest, FileMissingFromBothPlacesIsItsError) {
  const fs::path prefix = Install();
  const std::string data = (prefix / "share/cavalith").string() + "/";
  fs::remove(prefix / "share/cavalith/html_structure.txt");
  dir_.CopyFromSource("examples/crystal_depths.bd", "game/crystal_depths.bd");
  EXPECT_EQ(RunInstalled(prefix, "game", "crystal_depths.bd"), 1);
  EXPECT_EQ(dir_.Read("game.errors"), "");
  // The shipped preferences (from the data folder) turn the detail lines on: both places named.
  const std::string error =
      "Error: HTML structure file not found!\n"
      "html_structure.txt: No such file or directory; " +
      data + "html_structure.txt: No such file or directory\n";
  const std::string console = dir_.Read("game.console");
  EXPECT_EQ(console.find("Writing HTML file"), std::string::npos) << console;  // not begun
  EXPECT_NE(console.find(error + "Press ENTER to exit.\n"), std::string::npos) << console;
  EXPECT_NE(dir_.Read("game/" + std::string(kLogName)).find(error), std::string::npos);
  // Without a preferences file anywhere: error 37, the run ends before anything is read.
  fs::remove(prefix / "share/cavalith/preferences.txt");
  EXPECT_EQ(RunInstalled(prefix, "game", "crystal_depths.bd"), 1);
  EXPECT_EQ(
      dir_.Read("game.console"),
      std::string(kShortBanner) + "Error: Preferences file not found!\nPress ENTER to exit.\n");
}

TEST_F(InstallTest, InstalledTree) {
  const fs::path prefix = dir_.path() / "prefix";
  ASSERT_EQ(Shell(Quoted(cmake_) + " --install " + Quoted(build_) + " --prefix " +
                      Quoted(prefix.string()),
                  dir_.path() / "install.log"),
            0)
      << dir_.Read("install.log");
  EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
  // The installed program runs, and the resource files are those of the repository.
  EXPECT_EQ(
      Shell(Quoted((prefix / "bin/cavalith").string()) + " --version", dir_.path() / "version.log"),
      0);
  EXPECT_EQ(dir_.Read("version.log"), "Cavalith 1.2\n");
  for (const char* name :
       {"preferences.txt", "graphics_original.txt", "html_structure.txt", "index_structure.txt"}) {
    dir_.CopyFromSource(std::string("resources/") + name, name);
    EXPECT_EQ(dir_.Read(std::string("prefix/share/cavalith/") + name), dir_.Read(name)) << name;
  }
  // The copyright file holds the licence.
  std::string licence = dir_.Read("prefix/share/doc/cavalith/copyright");
  EXPECT_EQ(licence.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_NE(licence.find("\nLicense: Expat\n Permission is hereby granted, free of charge,"),
            std::string::npos)
      << licence;
  // The installed documents are the user's, every relative link of them resolving there; the
  // developer's README is not among them.
  const fs::path docs = prefix / "share/doc/cavalith";
  EXPECT_EQ(CheckDocLinks(cmake_, docs, dir_.path() / "links.log"), 0) << dir_.Read("links.log");
  EXPECT_NE(dir_.Read("links.log").find(docs.string() + ": the "), std::string::npos)
      << dir_.Read("links.log");
  const std::string guide = dir_.Read("prefix/share/doc/cavalith/README.md");
  EXPECT_EQ(guide.rfind("# Using Cavalith\n", 0), 0u);
  for (const std::string& name : FilesBelow(docs)) {
    const std::string text = dir_.Read("prefix/share/doc/cavalith/" + name);
    for (const char* developer : {"apt-get", "sudo", "ctest", "](docs/", "architecture.md"}) {
      EXPECT_EQ(text.find(developer), std::string::npos) << name << " holds " << developer;
    }
  }
  // The man page names the folders of this prefix, and none of another.
  const fs::path page = prefix / "share/man/man1/cavalith.1.gz";
  fs::copy_file(page, dir_.path() / "cavalith.1.gz");
  ASSERT_EQ(Shell("gzip -d " + Quoted((dir_.path() / "cavalith.1.gz").string()),
                  dir_.path() / "gzip.log"),
            0)
      << dir_.Read("gzip.log");
  const std::string man = dir_.Read("cavalith.1");
  EXPECT_NE(man.find(prefix.string() + "/share/cavalith/"), std::string::npos);
  EXPECT_NE(man.find(prefix.string() + "/share/doc/cavalith/"), std::string::npos);
  EXPECT_EQ(man.find("/usr/share"), std::string::npos);
  EXPECT_EQ(man.find('@'), std::string::npos);  // every placeholder filled in
  // The man page formats without a single warning.
  if (Shell("command -v groff", dir_.path() / "which.log") != 0) {
    GTEST_SKIP() << "groff is not installed: the man page is not checked";
  }
  EXPECT_EQ(Shell("groff -man -ww -z " + Quoted((dir_.path() / "cavalith.1").string()),
                  dir_.path() / "groff.log"),
            0);
  EXPECT_EQ(dir_.Read("groff.log"), "");
}

// The documents of the source link to each other as they lie there: the developer's README to
// the user's guide, the guides to each other, and whatever else they name.
TEST_F(InstallTest, LinksOfTheSourceDocumentsResolve) {
  const fs::path copy = dir_.path() / "source";
  fs::create_directories(copy);
  for (const char* part : {"README.md", "LICENSE", "docs", "examples"}) {
    fs::copy(SourceDir() / part, copy / part, fs::copy_options::recursive);
  }
  EXPECT_EQ(CheckDocLinks(cmake_, copy, dir_.path() / "links.log"), 0) << dir_.Read("links.log");
}

// The link check itself, on a folder of documents with every kind of link it tells apart.
TEST_F(InstallTest, DocLinkCheckFindsEveryBrokenLink) {
  const fs::path docs = dir_.path() / "docs";
  dir_.Write(
      "docs/guide.md",
      "# Using it\n\n## Files it reads\n\n## Files it reads\n\n### `Colors=` and [Type]\n\n"
      "```sh\n# a comment in code, no heading\n[shown](nowhere.md)\n```\n"
      "Code: `[shown](nowhere.md)`. [Here](#using-it). Out: [site](https://example.invalid/x.md), "
      "[mail](mailto:a@b.invalid).\n");
  dir_.Write("docs/sub/picture.png", "not really");
  struct Case {
    const char* link;
    const char* problem;  // what the check says; empty when the link resolves
  };
  const Case cases[] = {
      {"../guide.md", ""},
      {"../guide.md#using-it", ""},
      {"../guide.md#files-it-reads-1", ""},
      {"../guide.md#colors-and-type", ""},
      {"#page", ""},
      {"picture.png", ""},
      {"../sub/../guide.md#files-it-reads", ""},
      {"guide.md", "no such file"},
      {"../guide.md#files-it-writes", "no heading #files-it-writes there"},
      {"../guide.md#a-comment-in-code-no-heading",
       "no heading #a-comment-in-code-no-heading there"},
      {"../guide.md#files-it-reads-2", "no heading #files-it-reads-2 there"},
      {"picture.png#top", "a #part of a file that is not Markdown"},
      {"../sub", "no such file"},
      {"../../LICENSE", "outside the folder"},
      {"/usr/share/doc/cavalith/README.md", "an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    dir_.Write("docs/sub/page.md", std::string("# Page\n\nSee [it](") + c.link + ").\n");
    const int status = CheckDocLinks(cmake_, docs, dir_.path() / "links.log");
    const std::string log = dir_.Read("links.log");
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(status, 0) << log;
      EXPECT_NE(log.find(docs.string() + ": the 2 relative links in 2 Markdown files all resolve"),
                std::string::npos)
          << log;
    } else {
      EXPECT_NE(status, 0) << log;
      EXPECT_NE(log.find(std::string("sub/page.md: (") + c.link + "): " + c.problem + "\n"),
                std::string::npos)
          << log;
      EXPECT_NE(log.find(docs.string() + ": 1 of the 2 relative links in 2 Markdown files"),
                std::string::npos)
          << log;
    }
  }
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
  ASSERT_EQ(
      Shell("dpkg-deb -f " + Quoted(deb.string()) + " Package Version", dir_.path() / "fields.log"),
      0);
  EXPECT_EQ(dir_.Read("fields.log"), "Package: cavalith\nVersion: 1.2\n");
  // The program is hardened: its relocations are resolved at start and then read-only.
  const fs::path program = unpacked / "usr/bin/cavalith";
  ASSERT_EQ(Shell("readelf -d -l -S " + Quoted(program.string()), dir_.path() / "readelf.log"), 0);
  const std::string elf = dir_.Read("readelf.log");
  EXPECT_NE(elf.find("BIND_NOW"), std::string::npos) << elf;
  EXPECT_NE(elf.find("GNU_RELRO"), std::string::npos) << elf;
  EXPECT_EQ(elf.find(".comment"), std::string::npos) << elf;
  // Debian's checks of a package: not one error or warning, and no hardening hint even among
  // the information (-I). The info hints left, if any, are listed in the test's output.
  if (Shell("command -v lintian", dir_.path() / "which.log") != 0) {
    GTEST_SKIP() << "lintian is not installed: the package is not checked";
  }
  const int lintian = Shell("lintian -I --fail-on error,warning " + Quoted(deb.string()),
                            dir_.path() / "lintian.log");
  const std::string findings = dir_.Read("lintian.log");
  EXPECT_EQ(lintian, 0) << findings;
  EXPECT_EQ(findings.find("E: "), std::string::npos) << findings;
  EXPECT_EQ(findings.find("W: "), std::string::npos) << findings;
  EXPECT_EQ(findings.find("hardening-no-bindnow"), std::string::npos) << findings;
  EXPECT_EQ(findings.find("hardening-no-relro"), std::string::npos) << findings;
  // Fortified only when optimised: not in a Debug build (the sanitizers' in CI).
  if (BuildType() != "Debug") {
    EXPECT_EQ(findings.find("hardening-no-fortify-functions"), std::string::npos) << findings;
  }
  std::cout << "lintian -I: " << (findings.empty() ? "no hint\n" : "\n" + findings);
}

}  // namespace
}  // namespace cavalith_e2e
