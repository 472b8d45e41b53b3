// End-to-end runs of the real binary.
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cavalith_e2e {

namespace fs = std::filesystem;

// Runs the program named by CAVALITH_BIN in a private temporary folder and reports its exit
// status, signal, output and peak memory. A WorkDir owns the folder: a test fills it with Write or
// the Copy methods, then calls Run, which is Start followed by Wait. Start forks the program with
// its standard streams tied to files beside the folder; Wait reads and deletes them, so a WorkDir
// can have one run in flight at a time and a Start needs its Wait.
const char* const kLogName = "Cavalith_v1-2.log";
const char* const kLogHeader =
    "Cavalith v 1.2 - Logfile\n========================================\n\n";

std::string SettingsBlock(const std::string& convert_all_levels, const std::string& make_html,
                          const std::string& level_mode) {
  // Each key is padded to 29 characters, the width of "EmptyLinesAfterIntermission: ", so the
  // values line up.
  return "Preferences:                 \n"
         "GraphicsFile:                graphics_original.txt\n"
         "BorderWidth:                 4\n"
         "AlwaysUseDefaultColors:      off\n"
         "DefaultColorSet:             Black Black Brown LightRed White \n"
         "ColorModificationMode:       1\n"
         "ConvertAllLevels:            " +
         convert_all_levels +
         "\n"
         "MakeHTML:                    " +
         make_html +
         "\n"
         "LevelMode:                   " +
         level_mode +
         "\n"
         "FormatPicsInHTML:            bmp\n"
         "EmptyLinesAfterCave:         2\n"
         "EmptyLinesAfterIntermission: 2\n"
         "EmptyLinesAfterTitle:        4\n"
         "\n";
}

const char* const kDetailsSetting = "MessageDetails:              on\n";

std::string Capture(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // pclose returns the wait status, so a non-zero exit or a signal discards output that was
  // already read.
  if (pclose(pipe) != 0) output.clear();
  return output;
}

const char* const kThreeLevels =
    "[BDCFF]\n[game]\nName=Large\nLevels=3\nCaves=1\n\n"
    "[cave]\nName=One\nColors=Black Black Orange Gray1 White\n"
    "[objects]\nPoint=4 4 BOULDER\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";
const char* const kShortBanner =
    "\nCavalith v 1.2                          \n========================================\n\n";
const char* const kLongBanner =
    "***********************************************\n"
    "*                                             *\n"
    "*                  Cavalith                   *\n"
    "*                    v 1.2                    *\n"
    "*                                             *\n"
    "*                  July 2007                  *\n"
    "*                                             *\n"
    "***********************************************\n"
    "\n";

namespace {

std::string EnvOrThrow(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened yields an empty string, not an error; Read relies on this.
  text << in.rdbuf();
  return text.str();
}

}  // namespace

fs::path SourceDir() { return EnvOrThrow("CAVALITH_SOURCE"); }

WorkDir::WorkDir() {
  // mkdtemp replaces the six X characters in place, so the pattern must be writable and holds the
  // real folder name afterwards.
  std::string pattern = (fs::temp_directory_path() / "cavalith_e2e_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

WorkDir::~WorkDir() {
  // The error_code overloads keep a filesystem failure from throwing out of the destructor, which
  // would terminate the test program.
  std::error_code ignored;
  // Make read-only folders of a test removable again.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are skipped because fs::permissions follows them and would change a target outside the
    // folder. A folder gets its rights before the iterator steps into it.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

void WorkDir::Write(const std::string& name, const std::string& bytes) const {
  // The name must be relative: joining an absolute one would replace path_ altogether.
  fs::path p = path_ / name;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WorkDir::CopyFromSource(const std::string& source, const std::string& name) const {
  Write(name, ReadAll(SourceDir() / source));
}

void WorkDir::CopyShippedResources() const {
  for (const char* name : {"preferences.txt", "graphics_original.txt", "html_structure.txt"}) {
    CopyFromSource(std::string("resources/") + name, name);
  }
}

void WorkDir::CopyResources() const {
  CopyShippedResources();
  std::string preferences = Read("preferences.txt");
  // The newlines on both sides make this match a whole line, so a longer key or value that
  // contains the text is left alone.
  const std::string on = "\nMessageDetails=on\n";
  const size_t at = preferences.find(on);
  if (at == std::string::npos) throw std::runtime_error("no MessageDetails=on line shipped");
  preferences.replace(at, on.size(), "\nMessageDetails=off\n");
  Write("preferences.txt", preferences);
}

std::string WorkDir::Read(const std::string& name) const { return ReadAll(path_ / name); }

bool WorkDir::Exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return fs::exists(fs::symlink_status(path_ / name, ignored));
}

namespace {

// The files that take a run's standard streams, beside the working directory.
fs::path StreamFile(const fs::path& dir, const char* stream) {
  // For /tmp/cavalith_e2e_Ab12Cd and ".stdout" this gives /tmp/cavalith_e2e_Ab12Cd.stdout. Outside
  // the folder, the stream files do not show up when a test lists what a run left there.
  return dir.parent_path() / (dir.filename().string() + stream);
}

}  // namespace

std::string InstalledDataFolder() {
  // canonical resolves links first, so /opt/x/bin/prog gives /opt/x/share/cavalith/ even when
  // reached through a link elsewhere.
  const fs::path binary = fs::canonical(EnvOrThrow("CAVALITH_BIN"));
  return (binary.parent_path().parent_path() / "share" / "cavalith").string() + "/";
}

RunResult WorkDir::Run(const std::vector<std::string>& args, const std::string& input,
                       int timeout_seconds) const {
  return Wait(Start(args, input), timeout_seconds);
}

int WorkDir::Start(const std::vector<std::string>& args, const std::string& input, int user,
                   int64_t memory_limit, const std::vector<std::string>& wrapper) const {
  // Read before the fork, so a missing variable throws in the test itself. The path must be
  // absolute, as the child changes folder before it executes it.
  const std::string binary = EnvOrThrow("CAVALITH_BIN");
  const fs::path in_file = StreamFile(path_, ".stdin");
  const fs::path out_file = StreamFile(path_, ".stdout");
  const fs::path err_file = StreamFile(path_, ".stderr");
  {
    // The inner scope closes and flushes the input before the fork; otherwise the child could
    // start on an incomplete file.
    std::ofstream in(in_file, std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The streams are opened before the user changes, while the child still has the test's rights.
    // A failed setup step ends in _exit(127), which skips the exit handlers copied from the test
    // and reaches Wait as status 127.
    int in_fd = open(in_file.c_str(), O_RDONLY);
    int out_fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(127);
    // The group goes first, because after setuid the process may no longer change it. The same
    // number serves as user and group.
    if (user != -1 &&
        (setgid(static_cast<gid_t>(user)) != 0 || setuid(static_cast<uid_t>(user)) != 0)) {
      _exit(127);
    }
    // This runs as the new user, and mkdtemp creates the folder for its owner alone, so a test
    // that passes another user must open it up first.
    if (chdir(path_.c_str()) != 0) _exit(127);
    if (memory_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(memory_limit), static_cast<rlim_t>(memory_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<char*> argv;
    for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A wrapper is looked up in PATH: {"strace", "-f"} with args {"game.bd"} runs strace -f, the
    // binary, then game.bd.
    if (wrapper.empty()) {
      execv(binary.c_str(), argv.data());
    } else {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  return pid;
}

RunResult WorkDir::Wait(int pid, int timeout_seconds) const {
  RunResult result;
  int wstatus = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    struct rusage usage = {};
    pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) {
      result.peak_kilobytes = usage.ru_maxrss;
      break;
    }
    // Checked after wait4, so a program that ended during the last sleep is still collected
    // normally.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed process is gone, so no zombie remains and it has stopped writing
      // before its output is read.
      waitpid(pid, &wstatus, 0);
      // Marks a timeout: both decodings below skip it, leaving status -1 and signal 0, whereas a
      // crash sets signal.
      wstatus = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (wstatus != -1 && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (wstatus != -1 && WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  const fs::path in_file = StreamFile(path_, ".stdin");
  const fs::path out_file = StreamFile(path_, ".stdout");
  const fs::path err_file = StreamFile(path_, ".stderr");
  result.console = ReadAll(out_file);
  result.errors = ReadAll(err_file);
  std::error_code ignored;
  fs::remove(in_file, ignored);
  fs::remove(out_file, ignored);
  fs::remove(err_file, ignored);
  return result;
}

std::string ProgramSanitizer() {
  // The names of the runtimes' start functions, which every instrumented program calls, and
  // their libraries: one of them is in the binary whether the runtime is linked in or loaded.
  struct Trace {
    const char* trace;
    const char* sanitizer;
  };
  // The leading underscores and "lib" keep the entries apart: "__hwasan_init" does not contain
  // "__asan_init".
  constexpr Trace kTraces[] = {
      {"__asan_init", "AddressSanitizer"},     {"libasan.so", "AddressSanitizer"},
      {"__hwasan_init", "HWAddressSanitizer"}, {"__tsan_init", "ThreadSanitizer"},
      {"libtsan.so", "ThreadSanitizer"},       {"__msan_init", "MemorySanitizer"},
  };
  const std::string binary = ReadAll(EnvOrThrow("CAVALITH_BIN"));
  for (const Trace& t : kTraces) {
    if (binary.find(t.trace) != std::string::npos) return t.sanitizer;
  }
  return "";
}

std::vector<std::string> HiddenNames(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator leaves out "." and "..", and gives names in no fixed order.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Goes from the highest byte down: 78 56 34 12 gives 0x12345678. The cast stops a byte such as
  // FF from being sign-extended over the higher bits. The caller must ensure that four bytes exist
  // from at on.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

void ExpectCompletePicture(const std::string& bytes, const std::string& name) {
  // Guards the reads below; a failure leaves this function but not the calling test.
  ASSERT_GE(bytes.size(), 54u) << name;
  EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
  EXPECT_EQ(U32At(bytes, 2), bytes.size()) << name;
}

bool AwaitReplaced(const fs::path& name) {
  struct stat before;
  if (stat(name.c_str(), &before) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat now;
    // A rename puts another inode under the name, while rewriting the file in place keeps it and
    // goes unnoticed. A failed stat is simply retried.
    if (stat(name.c_str(), &now) == 0 && now.st_ino != before.st_ino) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

}  // namespace cavalith_e2e
