// The names of temporary files, the same on every system.
#include "base/platform_names.h"

namespace cavalith {

namespace {

// The longest name a folder entry may have on the common file systems.
constexpr size_t kMaxLeafLength = 255;

// The most digits a process number of a temporary name has.
constexpr size_t kMaxProcessDigits = 10;

constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string TemporaryLeaf(const std::string& leaf, uint64_t process, int attempt) {
  std::string tail = ".";
  tail += std::to_string(process);
  if (attempt > 0) {
    tail += '-';
    tail += std::to_string(attempt);
  }
  tail += kSuffix;
  if (1 + leaf.size() + tail.size() > kMaxLeafLength) return ".cavalith" + tail;
  return "." + leaf + tail;
}

bool ParseTemporaryLeaf(const std::string& entry, std::string& leaf, uint64_t& process) {
  if (entry.size() < 1 + kSuffix.size() + 3 || entry[0] != '.') return false;
  if (entry.compare(entry.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  const std::string body = entry.substr(1, entry.size() - 1 - kSuffix.size());
  const size_t dot = body.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string number = body.substr(dot + 1);
  const size_t dash = number.find('-');
  if (dash != std::string::npos) {
    const std::string attempt = number.substr(dash + 1);
    if (attempt.empty() || attempt.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    number.resize(dash);
  }
  if (number.empty() || number.size() > kMaxProcessDigits ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  leaf = body.substr(0, dot);
  process = std::stoull(number);
  return true;
}

}  // namespace cavalith
