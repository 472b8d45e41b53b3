// Picture benchmark: converts a generated game of 60 caves with 5 levels, every level drawn
// (300 pictures, about 210 MB), and compares the time with baselines that write the same
// number of bytes to the same file names: one plain write per file; the least that a safe
// replacement costs, one plain write per file into a temporary file beside it that is then
// renamed to the file's name; and that same write and rename with the file's room reserved
// before the write, as the program reserves it on ext4.
//
//   picture_bench [rounds] [folder]
//
// Each round times, in fresh folders, one right after the other: the three baselines in this
// process; the same three, each in a process of its own (forked, timed from the fork to its
// end), which pays for a new process's placement and start as the program does;
// WriteCavePictures alone, in this process, over the game that the reader read; the whole
// program as a child process, whose peak memory is taken from its resource usage; and the
// program again on one processor (its affinity), where it writes one picture after the other;
// and WriteCavePictures on 1, 2, 4 and 8 writer threads. The
// program is measured against the baselines of its own kind: the whole program against those
// of their own process, WriteCavePictures against those in this process. Each round's ratios
// are printed, then their medians and spread.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/output_files.h"
#include "base/resource_files.h"
#include "bench_game.h"
#include "cavefile/cave_reader.h"
#include "driver/run_report.h"
#include "driver/run_start.h"
#include "html/html_structure.h"
#include "picture/cave_picture.h"
#include "plan/run_plan.h"
#include "report/fault.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace fs = std::filesystem;

namespace {

using namespace bench_game;

// The pictures in dir, with their sizes, in name order.
std::vector<std::pair<std::string, size_t>> Pictures(const fs::path& dir) {
  std::vector<std::pair<std::string, size_t>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".bmp") {
      files.emplace_back(entry.path().filename().string(), entry.file_size());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// How a baseline writes each file: plainly over its name; into a temporary file beside it that
// is then renamed to the name, the least that a safe replacement costs; or that same write and
// rename with the file's room reserved before the write, as the program reserves it.
enum class Baseline { kPlain, kRename, kReservedRename };

// One write per file of the same names and sizes, as the baseline writes it.
double TimeBaseline(const fs::path& dir, const std::vector<std::pair<std::string, size_t>>& files,
                    Baseline how) {
  size_t largest = 0;
  for (const auto& file : files) largest = std::max(largest, file.second);
  std::vector<char> bytes(largest, 0x5A);
  const Clock::time_point start = Clock::now();
  for (const auto& [name, size] : files) {
    const std::string path = (dir / name).string();
    const std::string temp = (dir / ("." + name + ".tmp")).string();
    const bool renamed = how != Baseline::kPlain;
    const int fd = renamed ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)
                           : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#if defined(__linux__)
    if (fd >= 0 && how == Baseline::kReservedRename) {
      (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    }
#endif
    if (fd < 0 || ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size) ||
        ::close(fd) != 0 || (renamed && ::rename(temp.c_str(), path.c_str()) != 0)) {
      std::fprintf(stderr, "baseline write of %s failed\n", path.c_str());
      std::exit(1);
    }
  }
  return Seconds(start);
}

// The baseline in a process of its own: from the fork to the child's end.
double TimeBaselineProcess(const fs::path& dir,
                           const std::vector<std::pair<std::string, size_t>>& files, Baseline how) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    TimeBaseline(dir, files, how);
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the baseline process failed\n");
    std::exit(1);
  }
  return Seconds(start);
}

struct InProcessRun {
  double read_seconds = 0;   // the preferences, the item graphics and the cave file
  double write_seconds = 0;  // the plan and WriteCavePictures
};

// The reading and WriteCavePictures, over the game read from dir, in this process, as the run
// does them (on as many threads as the run would ask for, or threads): the same input files kept
// from being written over, the messages to a console kept in memory, no log.
InProcessRun TimeInProcess(const fs::path& dir, size_t threads = cavalith::PngEncoderCount()) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const std::string input = "game.bd";
  cavalith::BufferConsole console;
  cavalith::RunReport report(console);
  cavalith::RunFiles files;
  files.AddInput(cavalith::kPreferencesFileName);
  files.AddInput(cavalith::kHtmlStructureFileName);
  files.AddInput(input);
  cavalith::ResourceFiles resources("", &files);
  InProcessRun run;
  try {
    const Clock::time_point read_start = Clock::now();
    const cavalith::RunSettings read = cavalith::ReadRunSettings(resources, files, report);
    const cavalith::SettingsRecord& settings = read.settings;
    const cavalith::ItemGraphicsTable& graphics = read.graphics;
    cavalith::CaveFileReader reader(settings, report);
    const std::unique_ptr<cavalith::Game> game = reader.ReadCaveFile(input);
    run.read_seconds = Seconds(read_start);
    const Clock::time_point start = Clock::now();
    const cavalith::RunPlan plan = cavalith::PlanRun(input, game->GameInfo, settings);
    cavalith::WriteCavePictures({*game, settings, graphics}, plan, files, report, threads);
    run.write_seconds = Seconds(start);
  } catch (const cavalith::Fault& e) {
    std::fprintf(stderr, "in-process run failed with error %d:\n%s", cavalith::Number(e.Code),
                 console.Text.c_str());
    std::exit(1);
  }
  fs::current_path(back);
  return run;
}

struct BinaryRun {
  double seconds = 0;
  long peak_kib = 0;
};

// The whole program on dir, as a child process, with the given arguments; on one processor
// when one_processor.
BinaryRun TimeBinary(const fs::path& dir, const char* argument = "game.bd",
                     bool one_processor = false) {
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (one_processor) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(static_cast<unsigned>(sched_getcpu()), &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(127);
    }
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0 || ::chdir(dir.c_str()) != 0) _exit(127);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    execl(CAVALITH_BIN_PATH, CAVALITH_BIN_PATH, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the program failed on %s\n", dir.c_str());
    std::exit(1);
  }
  BinaryRun run;
  run.seconds = Seconds(start);
  run.peak_kib = usage.ru_maxrss;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path root =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "cavalith_picture_bench";
  fs::create_directories(root);
  const std::string game = GameText();
  const std::string graphics = ReadText(CAVALITH_GRAPHICS_PATH);
  if (graphics.empty()) {
    std::fprintf(stderr, "cannot read %s\n", CAVALITH_GRAPHICS_PATH);
    return 1;
  }

  // A first conversion gives the names and sizes for the baseline.
  const fs::path probe = FreshInputs(root, "probe", game, graphics);
  TimeBinary(probe);
  const auto files = Pictures(probe);
  size_t total = 0;
  for (const auto& file : files) total += file.second;
  fs::remove_all(probe);
  std::printf("%zu pictures, %.1f MB, in %s\n", files.size(), total / 1e6, root.c_str());

  const Baseline kinds[] = {Baseline::kPlain, Baseline::kRename, Baseline::kReservedRename};
  std::vector<double> here[3], forked[3];  // the baselines, in this process and as processes
  std::vector<double> reading, in_process, binary, one_processor, start;
  // WriteCavePictures in this process on so many threads (the run takes eight at most).
  constexpr size_t kThreadCounts[] = {1, 2, 4, 8};
  std::vector<double> by_threads[std::size(kThreadCounts)];
  long peak_kib = 0;
  std::printf(
      "rounds: ms of the plain write, of write + rename and of write + rename with room "
      "reserved, each in this process, then each as a process; of WriteCavePictures; of the "
      "program; the program's ratios to the three baselines as processes\n");
  for (int round = 0; round < rounds; ++round) {
    const fs::path base_dir = root / "baseline";
    // Each timing starts in a fresh folder, with no dirty pages of an earlier one waiting to
    // be written back.
    auto fresh_folder = [&] {
      fs::remove_all(base_dir);
      fs::create_directories(base_dir);
      ::sync();
    };
    for (int kind = 0; kind < 3; ++kind) {
      fresh_folder();
      here[kind].push_back(TimeBaseline(base_dir, files, kinds[kind]));
      fresh_folder();
      forked[kind].push_back(TimeBaselineProcess(base_dir, files, kinds[kind]));
    }
    fs::remove_all(base_dir);

    const fs::path writer_dir = FreshInputs(root, "writer", game, graphics);
    ::sync();
    const InProcessRun in_run = TimeInProcess(writer_dir);
    reading.push_back(in_run.read_seconds);
    in_process.push_back(in_run.write_seconds);
    if (Pictures(writer_dir).size() != files.size()) {
      std::fprintf(stderr, "the in-process run wrote other pictures\n");
      return 1;
    }
    fs::remove_all(writer_dir);

    const fs::path run_dir = FreshInputs(root, "program", game, graphics);
    ::sync();
    const BinaryRun run = TimeBinary(run_dir);
    binary.push_back(run.seconds);
    peak_kib = std::max(peak_kib, run.peak_kib);
    // The start and end of the process alone, reading and writing nothing.
    start.push_back(TimeBinary(run_dir, "--version").seconds);
    fs::remove_all(run_dir);
    // WriteCavePictures on each number of threads.
    for (size_t t = 0; t < std::size(kThreadCounts); ++t) {
      const fs::path threads_dir = FreshInputs(root, "threads", game, graphics);
      ::sync();
      by_threads[t].push_back(TimeInProcess(threads_dir, kThreadCounts[t]).write_seconds);
      fs::remove_all(threads_dir);
    }
    const fs::path alone_dir = FreshInputs(root, "one_processor", game, graphics);
    ::sync();
    one_processor.push_back(TimeBinary(alone_dir, "game.bd", true).seconds);
    fs::remove_all(alone_dir);
    std::printf("  %d: %5.1f %5.1f %5.1f  %5.1f %5.1f %5.1f  %5.1f %5.1f   %.3f %.3f %.3f\n",
                round + 1, here[0].back() * 1e3, here[1].back() * 1e3, here[2].back() * 1e3,
                forked[0].back() * 1e3, forked[1].back() * 1e3, forked[2].back() * 1e3,
                in_process.back() * 1e3, binary.back() * 1e3, binary.back() / forked[0].back(),
                binary.back() / forked[1].back(), binary.back() / forked[2].back());
  }
  fs::remove_all(root);

  // The ratios within each round, then their median and range.
  auto ratios = [&](const std::vector<double>& run, const std::vector<double>& base) {
    std::vector<double> r;
    for (size_t i = 0; i < run.size(); ++i) r.push_back(run[i] / base[i]);
    std::vector<double> sorted = r;
    std::sort(sorted.begin(), sorted.end());
    char text[80];
    std::snprintf(text, sizeof text, "%.3f (%.3f .. %.3f)", Median(r), sorted.front(),
                  sorted.back());
    return std::string(text);
  };
  // A measurement against the three baselines of its kind.
  auto against = [&](const char* name, const std::vector<double>& run,
                     const std::vector<double>* base) {
    std::printf("  %-38s %6.1f ms   ratio %s to the plain write,\n", name, Median(run) * 1e3,
                ratios(run, base[0]).c_str());
    std::printf("  %-38s              %s to write + rename, %s to it with room reserved\n", "",
                ratios(run, base[1]).c_str(), ratios(run, base[2]).c_str());
  };
  std::printf("medians of %d rounds, ratios within a round:\n", rounds);
  const char* const names[] = {"one write per file", "write + rename per file",
                               "write + rename, room reserved"};
  for (int kind = 0; kind < 3; ++kind) {
    std::printf("  baseline, %-30s %6.1f ms in this process, %6.1f ms as a process\n", names[kind],
                Median(here[kind]) * 1e3, Median(forked[kind]) * 1e3);
  }
  against("WriteCavePictures in process:", in_process, here);
  against("whole program (read + write):", binary, forked);
  std::printf("  %-38s              %s to write + rename in this process\n", "",
              ratios(binary, here[1]).c_str());
  against("the program on one processor:", one_processor, forked);
  for (size_t t = 0; t < std::size(kThreadCounts); ++t) {
    std::printf(
        "  WriteCavePictures on %2zu thread(s):     %6.1f ms   ratio %s to write + rename "
        "with room reserved, in this process\n",
        kThreadCounts[t], Median(by_threads[t]) * 1e3, ratios(by_threads[t], here[2]).c_str());
  }
  std::printf("  of which reading, in process:          %6.1f ms\n", Median(reading) * 1e3);
  std::printf(
      "  of which the process's start and end:  %6.1f ms (the program run with --version)\n",
      Median(start) * 1e3);
  std::printf("  peak memory of the program:            %6.1f MB\n", peak_kib / 1024.0);
  return 0;
}
