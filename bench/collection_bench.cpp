// Collection benchmark: 120 generated games of 4 to 7 caves (BMP pictures, the page on) converted
// by one `cavalith --collection` run, against the same games converted by single runs, once in
// a loop one after the other in one folder, and once side by side, each game in a folder of its
// own, as many processes at once as the machine has cores (as `xargs -P` would run them). Every
// run is a process of the real binary, timed from its start to its end; each round times the
// three ways, and the collection once more with every output under an output folder (--out),
// back to back in a rotating order on fresh folders and prints the collection's time as ratios
// of the other two, and the time with --out as a ratio of the time without, so that a load on
// the machine weighs on all of them alike. The collection's peak memory is the child's maximum
// resident set (getrusage).
//
//   collection_bench [rounds] [folder] [binary]
//
// A folder given is kept at the end, with the last round's inputs and outputs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kGames = 120;

const char* const kColorNames[] = {"Black", "White",      "Red",       "Cyan",  "Purple",   "Green",
                                   "Blue",  "Yellow",     "Orange",    "Brown", "LightRed", "Gray1",
                                   "Gray2", "LightGreen", "LightBlue", "Gray3"};

// A small game: 4 to 7 caves, map caves and objects caves in turn, one or two levels.
std::string GameText(int game) {
  unsigned state = 7919u * static_cast<unsigned>(game + 1);
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  const int caves = 4 + game % 4;
  std::ostringstream text;
  text << "[BDCFF]\n[game]\nName=Game " << game + 1 << "\nAuthor=Bench\nLevels=" << 1 + game % 2
       << "\nCaves=" << caves << "\n\n";
  const std::string cell_chars = " .rdwMxqBaPXs..  .rd";
  for (int cave = 0; cave < caves; ++cave) {
    text << "[cave]\nName=Cave " << cave + 1 << "\nDiamondsRequired=" << 10 + cave
         << "\nCaveTime=150\nColors=";
    for (int slot = 0; slot < 5; ++slot) {
      text << (slot ? " " : "") << kColorNames[(game + cave * 3 + slot * 5) % 16];
    }
    if (cave % 2 == 0) {
      text << "\n[map]\n";
      for (int row = 0; row < 22; ++row) {
        std::string line(40, 'W');
        for (int column = 1; row > 0 && row < 21 && column < 39; ++column) {
          line[column] = cell_chars[next() % cell_chars.size()];
        }
        text << line << "\n";
      }
      text << "[/map]\n";
    } else {
      text << "\n[objects]\n";
      for (int i = 0; i < 12; ++i) {
        const int x = 1 + static_cast<int>(next() % 30), y = 1 + static_cast<int>(next() % 14);
        text << "FillRect=" << x << " " << y << " " << x + 6 << " " << y + 4
             << (i % 2 ? " WALL DIAMOND\n" : " BOULDER DIRT\n");
      }
      text << "Line=1 1 20 20 DIAMOND\n[/objects]\n";
    }
    text << "[/cave]\n";
  }
  text << "[/game]\n[/BDCFF]\n";
  return text.str();
}

std::string GameName(int game) {
  char name[32];
  std::snprintf(name, sizeof name, "game%03d.bd", game + 1);
  return name;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh folder with the resource files and the games given.
void LayFolder(const fs::path& folder, const fs::path& resources, const std::vector<int>& games) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* name :
       {"preferences.txt", "graphics_original.txt", "html_structure.txt", "index_structure.txt"}) {
    fs::copy_file(resources / name, folder / name);
  }
  for (const int game : games) WriteFile(folder / GameName(game), GameText(game));
}

// Starts the binary with args in folder, its output to /dev/null.
pid_t Start(const std::string& binary, const fs::path& folder,
            const std::vector<std::string>& args) {
  std::fflush(stdout);  // nothing of this process's output twice
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    std::freopen("/dev/null", "r", stdin);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a child; its exit status, and its peak memory in KiB.
int Finish(pid_t pid, long* peak_kib = nullptr) {
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  if (peak_kib != nullptr) *peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "collection_bench: %s\n", what.c_str());
  std::exit(1);
}

// A loop of single runs in one folder.
double TimeLoop(const std::string& binary, const fs::path& folder) {
  const auto start = Clock::now();
  for (int game = 0; game < kGames; ++game) {
    if (Finish(Start(binary, folder, {GameName(game)})) != 0) Fail("a single run failed");
  }
  return Seconds(start);
}

// Single runs side by side, each game in its own folder, at most jobs at once.
double TimeSideBySide(const std::string& binary, const fs::path& base, size_t jobs) {
  const auto start = Clock::now();
  std::map<pid_t, int> running;
  int next = 0;
  while (next < kGames || !running.empty()) {
    while (next < kGames && running.size() < jobs) {
      running[Start(binary, base / std::to_string(next), {GameName(next)})] = next;
      ++next;
    }
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0) Fail("wait failed");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("a side-by-side run failed");
    running.erase(pid);
  }
  return Seconds(start);
}

// One collection of every game (with --out DIR when out is given); its peak memory in KiB.
double TimeCollection(const std::string& binary, const fs::path& folder, long& peak_kib,
                      const std::string& out = "") {
  std::vector<std::string> args = {"--collection"};
  if (!out.empty()) args.insert(args.end(), {"--out", out});
  for (int game = 0; game < kGames; ++game) args.push_back(GameName(game));
  const auto start = Clock::now();
  if (Finish(Start(binary, folder, args), &peak_kib) != 0) Fail("the collection failed");
  return Seconds(start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "cavalith_coll";
  const std::string binary = argc > 3 ? argv[3] : CAVALITH_BIN_PATH;
  const fs::path resources = CAVALITH_RESOURCES_PATH;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<int> all;
  for (int game = 0; game < kGames; ++game) all.push_back(game);

  std::printf("%d games of 4 to 7 caves, BMP, page on; %zu cores; binary %s\n", kGames, cores,
              binary.c_str());
  std::printf("round   loop s  side s  coll s   out s  coll/loop  coll/side  out/coll  peak MiB\n");
  std::vector<double> to_loop, to_side, out_to_collection;
  long peak_max = 0;
  for (int round = 0; round < rounds; ++round) {
    double loop = 0, side = 0, collection = 0, out = 0;
    long peak = 0, out_peak = 0;
    for (int step = 0; step < 4; ++step) {
      switch ((round + step) % 4) {
        case 3:
          // The same collection, every output under an output folder.
          LayFolder(base / "out", resources, all);
          out = TimeCollection(binary, base / "out", out_peak, "site");
          break;
        case 0:
          LayFolder(base / "loop", resources, all);
          loop = TimeLoop(binary, base / "loop");
          break;
        case 1:
          for (int game = 0; game < kGames; ++game) {
            LayFolder(base / "side" / std::to_string(game), resources, {game});
          }
          side = TimeSideBySide(binary, base / "side", cores);
          break;
        default:
          LayFolder(base / "collection", resources, all);
          collection = TimeCollection(binary, base / "collection", peak);
          break;
      }
    }
    to_loop.push_back(collection / loop);
    to_side.push_back(collection / side);
    out_to_collection.push_back(out / collection);
    peak_max = std::max({peak_max, peak, out_peak});
    std::printf("%5d  %7.3f %7.3f %7.3f %7.3f  %9.3f  %9.3f  %8.3f  %8.1f\n", round + 1, loop, side,
                collection, out, to_loop.back(), to_side.back(), out_to_collection.back(),
                peak / 1024.0);
  }
  std::printf(
      "collection / loop of single runs:         median %.3f, range %.3f .. %.3f"
      " (target at most 0.2)\n",
      Median(to_loop), *std::min_element(to_loop.begin(), to_loop.end()),
      *std::max_element(to_loop.begin(), to_loop.end()));
  std::printf(
      "collection / single runs side by side:    median %.3f, range %.3f .. %.3f"
      " (target at most 1)\n",
      Median(to_side), *std::min_element(to_side.begin(), to_side.end()),
      *std::max_element(to_side.begin(), to_side.end()));
  std::printf(
      "collection with --out / without:          median %.3f, range %.3f .. %.3f"
      " (target at most 1)\n",
      Median(out_to_collection),
      *std::min_element(out_to_collection.begin(), out_to_collection.end()),
      *std::max_element(out_to_collection.begin(), out_to_collection.end()));
  std::printf("collection's peak memory: at most %.1f MiB (target under 64)\n", peak_max / 1024.0);
  // A folder named on the command line is kept, with the last round's files, for a look.
  if (argc <= 2) fs::remove_all(base);
  return 0;
}
