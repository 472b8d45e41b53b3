// Reader benchmark: times CaveFileReader::ReadCaveFile on generated cave files, in this process,
// with the console kept in memory and no log.
//
//   reader_bench [rounds] [file]     (build: see bench/CMakeLists.txt)
//
// The files:
//   objects  60 caves, 5 levels, 1,200 commands per cave of all six kinds (Add= among them),
//            some caves random-filled first;
//   offgrid  the same size, every command naming cells billions of cells off the grid;
//   maps     60 map caves of 5 levels;
//   long     one cave whose property, map and objects lines are 50 MB long each.
// Each is also checked (cavalith --check, in this process) in the rounds between the reads: the
// fastest check and its ratio to the fastest read are printed beside them.
// For each (or only the one named) the fastest and the median time of the rounds are printed
// with the file's size; the fastest is the one least disturbed by other work on the machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "driver/cave_check.h"
#include "driver/run_report.h"
#include "report/fault.h"
#include "settings/preferences.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCaves = 60;
constexpr int kCommandsPerCave = 1200;

const std::string kGameBlock = "[BDCFF]\n[game]\nName=Benchmark\nLevels=5\nCaves=60\n\n";
const std::string kCaveHead =
    "Colors=Black Orange Brown LightRed White\nCaveTime=150 140 130 120 110\n"
    "DiamondsRequired=10 11 12 13 14\nDiamondValue=10 15\n";

std::string Number(unsigned value) { return std::to_string(value); }

// 1,200 commands, cycling through the six kinds with coordinates in the grid.
std::string Commands(unsigned seed, bool off_grid) {
  std::string text;
  unsigned s = seed;
  auto next = [&s](unsigned range) {
    s = s * 1103515245u + 12345u;
    return (s >> 16) % range;
  };
  const std::string far = "2000000000";
  for (int n = 0; n < kCommandsPerCave; ++n) {
    const unsigned x = next(38) + 1;
    const unsigned y = next(20) + 1;
    if (off_grid) {
      switch (n % 5) {
        case 0: text += "Line=-" + far + " -" + far + " " + far + " " + far + " BOULDER\n"; break;
        case 1: text += "Raster=5 5 " + far + " " + far + " 0 0 DIAMOND\n"; break;
        case 2: text += "Raster=-" + far + " 0 " + far + " " + far + " 1 1 WALL\n"; break;
        case 3:
          text += "FillRect=-" + far + " -" + far + " " + far + " " + far + " WALL DIRT\n";
          break;
        default: text += "Point=-" + far + " " + far + " DIAMOND\n"; break;
      }
      continue;
    }
    switch (n % 6) {
      case 0: text += "Point=" + Number(x) + " " + Number(y) + " DIAMOND\n"; break;
      case 1: text += "Line=" + Number(x) + " " + Number(y) + " " + Number(x) + " 20 WALL\n"; break;
      case 2:
        text += "Rectangle=1 1 " + Number(std::max(x, 2u)) + " " + Number(std::max(y, 2u)) +
                " STEELWALL\n";
        break;
      case 3:
        text += "FillRect=2 2 " + Number(std::max(x, 2u)) + " " + Number(std::max(y, 2u)) +
                " WALL SPACE\n";
        break;
      case 4: text += "Raster=1 1 10 5 3 3 BOULDER\n"; break;
      default: text += "Add=1 0 DIAMOND SPACE\n"; break;
    }
  }
  return text;
}

std::string ObjectsFile(bool off_grid) {
  std::string text = kGameBlock;
  for (int cave = 0; cave < kCaves; ++cave) {
    text += "[cave]\nName=Cave " + Number(cave + 1) + "\n" + kCaveHead;
    if (cave % 3 == 0) text += "RandSeed=1 2 3 4 5\nRandomFill=BOULDER 60 DIAMOND 8\n";
    text += "[objects]\n" + Commands(cave + 1, off_grid) + "[/objects]\n[/cave]\n";
  }
  return text + "[/game]\n[/BDCFF]\n";
}

std::string MapsFile() {
  std::string text = kGameBlock;
  const std::string cells = "WP.rdwMxvVQqOoBbCcasFXH .";
  for (int cave = 0; cave < kCaves; ++cave) {
    text += "[cave]\n" + kCaveHead + "[map]\n";
    for (int row = 0; row < 22; ++row) {
      std::string line(40, 'W');
      for (int column = 0; column < 40; ++column)
        line[column] = cells[(row * 7 + column + cave) % cells.size()];
      text += line + "\n";
    }
    text += "[/map]\n[/cave]\n";
  }
  return text + "[/game]\n[/BDCFF]\n";
}

std::string LongLinesFile() {
  const std::string long_line(50'000'000, 'd');
  std::string blanks(50'000'000, ' ');
  return kGameBlock + "[cave]\nRemark=" + long_line + "\nColors=Black" + blanks + "\n" + kCaveHead +
         "RandomFill=DIAMOND 7" + std::string(50'000'000 - 20, 'x') + "\n" +
         "[objects]\nPoint=" + blanks + "3 DIAMOND\nAdd=0 1 " + long_line + " SPACE\n" +
         "[/objects]\n" + long_line + "\n[/cave]\n[cave]\n" + kCaveHead + "[map]\n" + long_line +
         "\n[/map]\n[/cave]\n[/game]\n[/BDCFF]\n";
}

// One read of the file by a new reader with the default settings, its messages written as a run
// writes them, to a console kept in memory. The reader, with its empty game, is made before the
// clock starts, and the game is given back after it stops.
double ReadOnce(const std::string& name) {
  const cavalith::SettingsRecord settings;
  cavalith::BufferConsole console;
  cavalith::RunReport report(console);
  cavalith::CaveFileReader reader(settings, report);
  std::unique_ptr<cavalith::Game> game;
  const Clock::time_point start = Clock::now();
  try {
    game = reader.ReadCaveFile(name);
  } catch (const cavalith::Fault& e) {
    std::fprintf(stderr, "error %d reading %s\n", cavalith::Number(e.Code), name.c_str());
    std::exit(1);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (game->CavesRead == 0) std::exit(1);
  return ms;
}

// One check of the file (cavalith --check), in this process, its findings written to a console
// kept in memory: the same reader with the check's sink, which also asks for the notices.
double CheckOnce(const std::string& name) {
  cavalith::BufferConsole console;
  const Clock::time_point start = Clock::now();
  const int status = cavalith::CheckCaveFiles({name}, console);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (status == 2) {
    std::fprintf(stderr, "the check of %s did not read it to its end\n", name.c_str());
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / "cavalith_reader_bench";
  fs::create_directories(dir);
  const std::string only = argc > 2 ? argv[2] : "";
  const struct {
    const char* name;
    std::string (*make)();
  } files[] = {
      {"objects", [] { return ObjectsFile(false); }},
      {"offgrid", [] { return ObjectsFile(true); }},
      {"maps", MapsFile},
      {"long", LongLinesFile},
  };
  std::printf("%-8s %8s %12s %12s %12s %12s  (%d rounds)\n", "file", "MB", "fastest ms",
              "median ms", "check ms", "check/read", rounds);
  for (const auto& entry : files) {
    if (!only.empty() && only != entry.name) continue;
    const struct {
      const char* name;
      std::string text;
    } f = {entry.name, entry.make()};
    const fs::path path = dir / (std::string(f.name) + ".bd");
    std::ofstream(path, std::ios::binary)
        .write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
    std::vector<double> times;
    std::vector<double> checks;
    // Read and check in turn, so that both meet the same load of the machine.
    for (int r = 0; r < rounds; ++r) {
      times.push_back(ReadOnce(path.string()));
      checks.push_back(CheckOnce(path.string()));
    }
    std::sort(times.begin(), times.end());
    std::sort(checks.begin(), checks.end());
    std::printf("%-8s %8.1f %12.2f %12.2f %12.2f %12.2f\n", f.name, f.text.size() / 1e6,
                times.front(), times[times.size() / 2], checks.front(),
                checks.front() / times.front());
  }
  fs::remove_all(dir);
  return 0;
}
