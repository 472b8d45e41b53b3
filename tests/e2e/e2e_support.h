// End-to-end runs of the real binary in a fresh working directory.
#ifndef CAVALITH_TESTS_E2E_E2E_SUPPORT_H_
#define CAVALITH_TESTS_E2E_E2E_SUPPORT_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cavalith_e2e {

struct RunResult {
  int status = -1;          // exit status; -1 when the program did not end normally
  int signal = 0;           // the signal that ended the program, if one did
  std::string console;      // standard output
  std::string errors;       // standard error (must stay empty)
  long peak_kilobytes = 0;  // the program's peak resident memory, when it ended by itself
};

// A fresh temporary working directory, removed again at the end of the test.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (creating its folders) below the directory.
  void Write(const std::string& name, const std::string& bytes) const;
  // Copies a file of the repository (a path relative to its top) into the directory.
  void CopyFromSource(const std::string& source, const std::string& name) const;
  // Copies the three default resource files into the directory, the preferences with their
  // MessageDetails line set to off: a run then writes exactly what it wrote before the key.
  void CopyResources() const;
  // Copies the three default resource files as they are shipped (MessageDetails on).
  void CopyShippedResources() const;
  // Reads a file below the directory; empty when it does not exist.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Runs the binary with args in this directory, with input on standard input. A run that
  // takes longer than timeout_seconds is killed (status -1).
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                int timeout_seconds = 30) const;
  // Starts the binary as Run does and returns at once; Wait collects its result. A user other
  // than -1 runs it as that user (the test must run as root then). A memory limit above 0 caps
  // the program's address space (RLIMIT_AS) at that many bytes.
  // With a wrapper (a program and its words, such as strace or unshare), that program is run
  // with the binary and args after its words.
  int Start(const std::vector<std::string>& args, const std::string& input = "", int user = -1,
            int64_t memory_limit = 0, const std::vector<std::string>& wrapper = {}) const;
  RunResult Wait(int pid, int timeout_seconds = 30) const;

 private:
  std::filesystem::path path_;
};

// The repository's top folder, from the environment the test is started with.
std::filesystem::path SourceDir();

// The installed data folder of the binary under test, where it looks for a resource file that
// the working directory lacks: share/cavalith/ in the folder above its own, with a closing "/".
std::string InstalledDataFolder();

// The sanitizer built into the program, by the runtime's traces in its binary ("AddressSanitizer"
// and the like); empty for a plain build. A sanitizer reserves terabytes of address space, so a
// program built with one cannot start under a memory limit at all.
std::string ProgramSanitizer();

// The log's name and the three lines that open it.
extern const char* const kLogName;
extern const char* const kLogHeader;

// The log's settings block for the default preferences, but for the three values given.
std::string SettingsBlock(const std::string& convert_all_levels = "off",
                          const std::string& make_html = "on", const std::string& level_mode = "1");

// The settings block's last line when MessageDetails is on.
extern const char* const kDetailsSetting;

// Runs a shell command and returns what it printed to standard output; empty when it failed.
std::string Capture(const std::string& command);

// The names in folder that start with "." (the temporary files of a run).
std::vector<std::string> HiddenNames(const std::filesystem::path& folder);

// The little-endian 32-bit number at byte at of bytes.
uint32_t U32At(const std::string& bytes, size_t at);

// Expects bytes to be a whole BMP picture: "BM" and the length that its header gives.
void ExpectCompletePicture(const std::string& bytes, const std::string& name);

// Waits until name is another file than now (replaced by a rename); false after 20 s.
bool AwaitReplaced(const std::filesystem::path& name);

// A game of one objects cave with three levels.
extern const char* const kThreeLevels;

// The short banner of the batch form.
extern const char* const kShortBanner;
// The boxed banner of the interactive form.
extern const char* const kLongBanner;

}  // namespace cavalith_e2e

#endif  // CAVALITH_TESTS_E2E_E2E_SUPPORT_H_
