// PNG benchmark: the generated game of 60 caves with 5 levels, every level drawn (300
// pictures), written as PNG by the program, against what a user does without it: the BMP run
// followed by ImageMagick's `mogrify -format png` over the pictures.
//
//   png_bench [rounds] [folder]
//
// First, in this process and on one thread, every picture is compressed into memory with each
// of a list of filter, zlib and bit depth choices, with the total size and time of each: the
// measurement behind the defaults of PngCompression (pass "0" as rounds to stop after it; a
// negative number of rounds skips it). Then each round times, in fresh folders, the PNG run of
// the program and the BMP run plus mogrify, and prints the medians and their ratio. Last come
// the total sizes of the program's PNGs, of ImageMagick's PNGs of the same pictures and of the
// program's PNGs after `optipng -o2`. Needs mogrify (Debian imagemagick) and optipng on PATH.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_game.h"
#include "cavefile/cave_file.h"
#include "driver/messages.h"
#include "driver/run_sequence.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace fs = std::filesystem;

namespace {

using namespace bench_game;

// Counts the bytes of a picture without keeping them.
class CountingSink : public cavalith::PictureSink {
 public:
  bool Write(const char*, size_t size) override {
    bytes += size;
    return true;
  }
  size_t bytes = 0;
};

struct Candidate {
  const char* name;
  cavalith::PngCompression compression;
};

cavalith::PngCompression With(int filter, int level, int strategy = Z_DEFAULT_STRATEGY,
                              bool full_bytes = false, int mem_level = 9) {
  cavalith::PngCompression c;
  c.Filter = filter;
  c.Level = level;
  c.Strategy = strategy;
  c.FullBytes = full_bytes;
  c.MemLevel = mem_level;
  c.MaxChain = 0;  // the level's own search
  return c;
}

// The default with deflate's search tuned otherwise.
cavalith::PngCompression Tuned(int good, int lazy, int nice, int chain) {
  cavalith::PngCompression c;
  c.GoodLength = good;
  c.MaxLazy = lazy;
  c.NiceLength = nice;
  c.MaxChain = chain;
  return c;
}

const Candidate kCandidates[] = {
    {"default (none, 9, search 8 32 32 1024)", cavalith::PngCompression()},
    {"search 8 32 32 256", Tuned(8, 32, 32, 256)},
    {"search 8 32 32 512", Tuned(8, 32, 32, 512)},
    {"search 32 258 258 1024", Tuned(32, 258, 258, 1024)},
    {"none, level 1", With(cavalith::kPngFilterNone, 1)},
    {"none, level 6", With(cavalith::kPngFilterNone, 6)},
    {"none, level 9", With(cavalith::kPngFilterNone, 9)},
    {"none, level 9, filtered", With(cavalith::kPngFilterNone, 9, Z_FILTERED)},
    {"none, level 9, RLE", With(cavalith::kPngFilterNone, 9, Z_RLE)},
    {"none, level 9, 8 bits a pixel", With(cavalith::kPngFilterNone, 9, Z_DEFAULT_STRATEGY, true)},
    {"sub, level 9", With(cavalith::kPngFilterSub, 9)},
    {"up, level 9", With(cavalith::kPngFilterUp, 9)},
    {"average, level 9", With(cavalith::kPngFilterAverage, 9)},
    {"paeth, level 9", With(cavalith::kPngFilterPaeth, 9)},
    {"each row, level 9", With(cavalith::kPngFilterEachRow, 9)},
    {"each row, level 9, 8 bits a pixel",
     With(cavalith::kPngFilterEachRow, 9, Z_DEFAULT_STRATEGY, true)},
};

// Reads the game in dir into the cave table, as a run does before its pictures.
void ReadGame(const fs::path& dir) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  static std::string console;
  cavalith::ResetProgramState();
  cavalith::SetConsoleForTest(&console, "");
  try {
    cavalith::ReadPreferences();
    cavalith::ReadItemGraphics();
    cavalith::InputFileName = "game.bd";
    cavalith::DeriveBaseName();
    cavalith::ReadCaveFile();
  } catch (const cavalith::FatalError& e) {
    std::fprintf(stderr, "reading the game failed with error %d:\n%s", e.code, console.c_str());
    std::exit(1);
  }
  fs::current_path(back);
}

void CompareCandidates(const fs::path& dir) {
  ReadGame(dir);
  std::printf("every picture into memory, by compression (total bytes, time):\n");
  for (const Candidate& candidate : kCandidates) {
    size_t total = 0;
    const Clock::time_point start = Clock::now();
    for (int cave = 0; cave < kCaves; ++cave) {
      for (int level = 0; level < kLevels; ++level) {
        CountingSink sink;
        if (!cavalith::DrawCavePng(cave, level, sink, candidate.compression)) {
          std::fprintf(stderr, "picture %d/%d was not drawn\n", cave, level);
          std::exit(1);
        }
        total += sink.bytes;
      }
    }
    std::printf("  %-40s %10zu bytes %8.1f ms\n", candidate.name, total, Seconds(start) * 1e3);
  }
  cavalith::ResetProgramState();
}

// Runs a shell command in dir with the console output thrown away; its time in seconds.
double TimeCommand(const fs::path& dir, const std::string& command) {
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0 || ::chdir(dir.c_str()) != 0) _exit(127);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "'%s' failed in %s\n", command.c_str(), dir.c_str());
    std::exit(1);
  }
  return Seconds(start);
}

// The number and total size of the files in dir with the extension.
std::pair<int, uintmax_t> Files(const fs::path& dir, const std::string& extension) {
  std::pair<int, uintmax_t> files{0, 0};
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == extension) {
      ++files.first;
      files.second += entry.file_size();
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const int asked = argc > 1 ? std::atoi(argv[1]) : 5;
  const int rounds = asked < 0 ? -asked : asked;
  const fs::path root =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "cavalith_png_bench";
  fs::create_directories(root);
  const std::string game = GameText();
  const std::string graphics = ReadText(CAVALITH_GRAPHICS_PATH);
  if (graphics.empty()) {
    std::fprintf(stderr, "cannot read %s\n", CAVALITH_GRAPHICS_PATH);
    return 1;
  }
  const std::string program = std::string("'") + CAVALITH_BIN_PATH + "' game.bd";

  if (asked >= 0) CompareCandidates(FreshInputs(root, "candidates", game, graphics));
  if (rounds == 0) return 0;

  std::vector<double> png_runs, bmp_runs, mogrify_runs, today;
  std::pair<int, uintmax_t> ours, magick, optimized;
  for (int round = 0; round < rounds; ++round) {
    const fs::path png_dir = FreshInputs(root, "png", game, graphics, "PictureFormat=png\n");
    ::sync();
    png_runs.push_back(TimeCommand(png_dir, program));

    const fs::path bmp_dir = FreshInputs(root, "bmp", game, graphics);
    ::sync();
    bmp_runs.push_back(TimeCommand(bmp_dir, program));
    mogrify_runs.push_back(TimeCommand(bmp_dir, "mogrify -format png *.bmp"));
    today.push_back(bmp_runs.back() + mogrify_runs.back());

    if (round == 0) {
      ours = Files(png_dir, ".png");
      magick = Files(bmp_dir, ".png");
      const fs::path opt_dir = root / "optipng";
      fs::remove_all(opt_dir);
      fs::create_directories(opt_dir);
      for (const auto& entry : fs::directory_iterator(png_dir)) {
        if (entry.path().extension() == ".png") fs::copy(entry.path(), opt_dir);
      }
      TimeCommand(opt_dir, "optipng -quiet -o2 *.png");
      optimized = Files(opt_dir, ".png");
    }
  }
  fs::remove_all(root);
  if (ours.first != kCaves * kLevels || magick.first != ours.first) {
    std::fprintf(stderr, "%d PNGs written, %d converted\n", ours.first, magick.first);
    return 1;
  }

  const double png = Median(png_runs), base = Median(today);
  std::printf("%d pictures, medians of %d rounds:\n", ours.first, rounds);
  std::printf("  BMP run + mogrify (today):       %8.1f ms  (%.1f + %.1f)\n", base * 1e3,
              Median(bmp_runs) * 1e3, Median(mogrify_runs) * 1e3);
  std::printf("  PNG run:                         %8.1f ms   ratio %.2f\n", png * 1e3, png / base);
  std::printf("total size of the PNGs:\n");
  std::printf("  ImageMagick's:                   %10ju bytes\n", magick.second);
  std::printf("  the program's:                   %10ju bytes   ratio %.3f\n", ours.second,
              static_cast<double>(ours.second) / static_cast<double>(magick.second));
  std::printf("  the program's after optipng -o2: %10ju bytes   ratio %.3f\n", optimized.second,
              static_cast<double>(optimized.second) / static_cast<double>(magick.second));
  return 0;
}
