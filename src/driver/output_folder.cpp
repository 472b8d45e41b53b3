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
  const fs::path way = error ? fs::path() : whole.lexically_relative(working.lexically_normal());
  // The steps joined by "/" on every system, so that the names are the same everywhere.
  std::string name;
  const auto add = [&](const std::string& step) {
    if (step.empty() || step == ".") return;
    if (!name.empty()) name += '/';
    name += step;
  };
  if (!error && !way.empty()) {
    for (const fs::path& step : way) add(step == ".." ? std::string("_up") : NameFromPath(step));
  } else {
    // No way from the working folder: the whole path, its drive a folder of its own.
    add("_root");
    std::string drive;
    for (const char ch : NameFromPath(whole.root_name())) {
      if (ch != ':' && ch != '/' && ch != '\\') drive += ch;
    }
    add(drive);
    for (const fs::path& step : whole.relative_path()) add(NameFromPath(step));
  }
  if (name.empty()) name = NameFromPath(PathFromName(cave_file).filename());
  return InFolder(out_folder, name);
}

Failure OutputFolders::MakeFoldersOf(const std::string& name, std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t end = FileNamePartStart(name);
  // Each folder of the way in turn, from the first: the name up to each separator.
  for (size_t at = 0; at < end; ++at) {
    if (FileNamePartStart(name.substr(0, at + 1)) != at + 1) continue;
    folder = name.substr(0, at);
    // The root and a drive ("C:") are there.
    if (folder.empty() || name[at] == ':' || folder.back() == ':') continue;
    if (known_.count(folder) != 0) continue;
    if (Failure failure = MakeFolder(folder)) return failure;
    known_.insert(folder);
  }
  folder.clear();
  return {};
}

}  // namespace cavalith
