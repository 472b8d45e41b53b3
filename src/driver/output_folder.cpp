// The output folder of `--out DIR`.
#include "driver/output_folder.h"

#include <filesystem>
#include <system_error>

#include "base/platform.h"

namespace cavalith {

namespace fs = std::filesystem;

std::string InFolder(const std::string& out_folder, const std::string& name) {
  return FileNamePartStart(out_folder) == out_folder.size() ? out_folder + name
                                                            : out_folder + "/" + name;
}

std::string OutputName(const std::string& cave_file, const std::string& out_folder) {
  std::error_code error;
  const fs::path working = fs::current_path(error);
  const fs::path whole = fs::absolute(PathFromName(cave_file), error).lexically_normal();
  fs::path way = error ? fs::path() : whole.lexically_relative(working.lexically_normal());
  fs::path below;
  if (!error && !way.empty()) {
    for (const fs::path& step : way) below /= step == ".." ? fs::path("_up") : step;
  } else {
    // No way from the working folder: the whole path, its drive or root a folder of its own.
    const std::string root = NameFromPath(PathFromName(cave_file).root_name());
    std::string drive;
    for (const char ch : root) {
      if (ch != ':' && ch != '/' && ch != '\\') drive += ch;
    }
    below = fs::path("_root");
    if (!drive.empty()) below /= PathFromName(drive);
    below /= PathFromName(cave_file).lexically_normal().relative_path();
  }
  std::string name = NameFromPath(below);
  if (name.empty() || name == ".") name = NameFromPath(PathFromName(cave_file).filename());
  return InFolder(out_folder, name);
}

std::string MakeFoldersOf(const std::string& name, std::string& folder) {
  const size_t end = FileNamePartStart(name);
  // Each folder of the way in turn, from the first: the name up to each separator.
  for (size_t at = 0; at < end; ++at) {
    if (FileNamePartStart(name.substr(0, at + 1)) != at + 1) continue;
    folder = name.substr(0, at);
    // The root and a drive ("C:") are there.
    if (folder.empty() || name[at] == ':' || folder.back() == ':') continue;
    if (const SystemError failure = MakeFolder(folder)) return FailureReason(failure);
  }
  folder.clear();
  return {};
}

}  // namespace cavalith
