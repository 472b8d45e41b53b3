// PNG benchmark: the generated game of 60 caves with 5 levels, every level drawn (300
// pictures), written as PNG by the program, against what a user does without it: the BMP run
// followed by ImageMagick's `mogrify -format png` over the pictures.
//
//   png_bench [rounds] [folder] [threads]
//
// First, in this process and on one thread, every picture is compressed into memory with each
// of a list of parse, filter and bit depth choices, each beside the default: the measurement
// behind the defaults of PngCompression, and what each of its choices buys. Then the filtered
// rows of the default PNGs are compressed by zlib (bench/zlib_reference.h) with each of a list
// of search, level, strategy and block choices, beside the codec's own encoder on the same rows
// (pass "0" as rounds to stop after these; a negative number of rounds skips them). Then each round
// times, in fresh folders, the PNG run of the program and the BMP run plus mogrify, one right after
// the other, and prints their ratio; the median and the spread of the rounds' ratios come last.
// With threads above 0, the PNG run is WriteCavePictures in this process with at most that many
// encoder threads, and mogrify gets as many. From the first round come the total sizes of the
// program's PNGs, of ImageMagick's PNGs of the same pictures, of ImageMagick's PNGs after
// `optipng -o2` (which keeps a file that it cannot make smaller, so it is not given ours) and of
// the program's PNGs after `zopflipng`, each as a ratio to optipng's. Needs mogrify (Debian
// imagemagick), optipng and zopflipng (Debian zopfli) on PATH. Before the rounds, the PNG run of
// the program on 1, 4 and 8 of the machine's cores (taskset, as many as it has), as many rounds
// of each side by side, and the efficiency of each: the one-core time / its time / its cores.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/output_files.h"
#include "base/resource_files.h"
#include "bench_game.h"
#include "cavefile/cave_reader.h"
#include "codec/png_file.h"
#include "compression_candidates.h"
#include "driver/run_report.h"
#include "driver/run_start.h"
#include "html/html_structure.h"
#include "picture/cave_picture.h"
#include "picture/cave_png.h"
#include "plan/run_plan.h"
#include "report/fault.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"
#include "zlib_reference.h"

namespace fs = std::filesystem;

namespace {

using namespace bench_game;

using bench_candidates::Candidate;
using bench_candidates::With;

cavalith::PngCompression Filter(int filter) {
  return With([&](cavalith::PngCompression& c) { c.Filter = filter; });
}

// The default first; each of the others differs from it in the one choice its name gives.
const Candidate kCandidates[] = {
    {"default (1 round, depth 256, nice 64, cut/16)", cavalith::PngCompression()},
    {"fixed-code costs only", With([](cavalith::PngCompression& c) { c.ParseRounds = 0; })},
    {"3 rounds", With([](cavalith::PngCompression& c) { c.ParseRounds = 3; })},
    {"tree depth 32", With([](cavalith::PngCompression& c) { c.ParseChain = 32; })},
    {"tree depth 1024", With([](cavalith::PngCompression& c) { c.ParseChain = 1024; })},
    {"nice 32", With([](cavalith::PngCompression& c) { c.ParseNice = 32; })},
    {"nice 258", With([](cavalith::PngCompression& c) { c.ParseNice = 258; })},
    {"one block", With([](cavalith::PngCompression& c) { c.SplitRows = 0; })},
    {"cut/8", With([](cavalith::PngCompression& c) { c.SplitRows = 8; })},
    {"cut/64", With([](cavalith::PngCompression& c) { c.SplitRows = 64; })},
    {"8 bits a pixel", With([](cavalith::PngCompression& c) { c.FullBytes = true; })},
    {"filter sub", Filter(cavalith::kPngFilterSub)},
    {"filter up", Filter(cavalith::kPngFilterUp)},
    {"filter average", Filter(cavalith::kPngFilterAverage)},
    {"filter paeth", Filter(cavalith::kPngFilterPaeth)},
    {"filter each row", Filter(cavalith::kPngFilterEachRow)},
};

// zlib in place of the codec's encoder, on the same filtered rows: a search and a block length
// in rows (0: one block).
struct ZlibCandidate {
  const char* name;
  bench_zlib::ZlibSettings settings;
  size_t block_rows;
};

// zlib's best search as the program took it before its own encoder, with one thing changed.
template <typename Change>
ZlibCandidate Zlib(const char* name, Change change, size_t block_rows = 64) {
  ZlibCandidate c{name, {}, block_rows};
  change(c.settings);
  return c;
}

ZlibCandidate Search(const char* name, int good, int lazy, int nice, int chain) {
  return Zlib(name, [&](bench_zlib::ZlibSettings& z) {
    z.GoodLength = good, z.MaxLazy = lazy, z.NiceLength = nice, z.MaxChain = chain;
  });
}

const ZlibCandidate kZlibCandidates[] = {
    Zlib("zlib (9, mem 8, 8 258 258 4096, block/64)", [](bench_zlib::ZlibSettings&) {}),
    Search("level 9's own search (32 258 258 4096)", 32, 258, 258, 4096),
    Search("search 8 258 258 2048", 8, 258, 258, 2048),
    Search("search 8 258 258 8192", 8, 258, 258, 8192),
    Search("search 8 32 32 1024", 8, 32, 32, 1024),
    Zlib(
        "level 9 alone, no blocks", [](bench_zlib::ZlibSettings& z) { z.MaxChain = 0; }, 0),
    Zlib("level 6", [](bench_zlib::ZlibSettings& z) { z.Level = 6, z.MaxChain = 0; }),
    Zlib("level 1", [](bench_zlib::ZlibSettings& z) { z.Level = 1, z.MaxChain = 0; }),
    Zlib("memory level 9", [](bench_zlib::ZlibSettings& z) { z.MemLevel = 9; }),
    Zlib(
        "no blocks", [](bench_zlib::ZlibSettings&) {}, 0),
    Zlib(
        "block every 16 rows", [](bench_zlib::ZlibSettings&) {}, 16),
    Zlib(
        "block every 128 rows", [](bench_zlib::ZlibSettings&) {}, 128),
    Zlib("strategy filtered", [](bench_zlib::ZlibSettings& z) { z.Strategy = Z_FILTERED; }),
    Zlib("strategy RLE", [](bench_zlib::ZlibSettings& z) { z.Strategy = Z_RLE; }),
};

// What a run reads before its pictures: the settings, the item graphics and the game, and the
// run's input files, over which no picture is written.
struct ReadRun {
  cavalith::RunSettings read;
  std::unique_ptr<cavalith::Game> game;
  cavalith::RunFiles files;
};

// Reads the game in dir, as a run does before its pictures, with the messages to a console kept
// in memory.
std::unique_ptr<ReadRun> ReadGame(const fs::path& dir) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const std::string input = "game.bd";
  cavalith::BufferConsole console;
  cavalith::RunReport report(console);
  auto run = std::make_unique<ReadRun>();
  run->files.AddInput(cavalith::kPreferencesFileName);
  run->files.AddInput(cavalith::kHtmlStructureFileName);
  run->files.AddInput(input);
  cavalith::ResourceFiles resources("", &run->files);
  try {
    run->read = cavalith::ReadRunSettings(resources, run->files, report);
    run->game = cavalith::CaveFileReader(run->read.settings, report).ReadCaveFile(input);
  } catch (const cavalith::Fault& e) {
    std::fprintf(stderr, "reading the game failed with error %d:\n%s", cavalith::Number(e.Code),
                 console.Text.c_str());
    std::exit(1);
  }
  fs::current_path(back);
  return run;
}

struct Result {
  std::string name;
  size_t total;
  double seconds;
};

// Prints each result as a ratio to the first (whose time is the faster of its own and the last
// result's, the first measured once more: the machine's speed drifts over the minutes this
// takes).
void PrintResults(const std::vector<Result>& results) {
  const double first_bytes = static_cast<double>(results.front().total);
  const double first_seconds = std::min(results.front().seconds, results.back().seconds);
  for (const Result& result : results) {
    std::printf("  %-52s %9zu bytes %7.0f ms   size %.3f  time %.2f\n", result.name.c_str(),
                result.total, result.seconds * 1e3, static_cast<double>(result.total) / first_bytes,
                result.seconds / first_seconds);
  }
}

// Every picture of run with one compression into memory; the total bytes. With pngs given, the
// files are kept there.
size_t CompressAll(const ReadRun& run, const cavalith::PngCompression& compression,
                   std::vector<std::string>* pngs = nullptr) {
  const cavalith::PictureLayout layout = cavalith::PictureLayoutOf(run.read.settings);
  size_t total = 0;
  for (int cave = 0; cave < kCaves; ++cave) {
    const cavalith::CaveRecord& record = run.game->CaveTable[cave];
    cavalith::CaveItemRows rows;
    cavalith::PrepareCaveItemRows(record, run.read.graphics,
                                  run.read.settings.ColorModificationMode, rows);
    for (int level = 0; level < kLevels; ++level) {
      cavalith::MemoryPictureSink sink;
      if (!cavalith::DrawPng(record, run.game->CaveCells[cave][level], rows, layout,
                             run.read.settings.BorderWidth, compression, sink)) {
        std::fprintf(stderr, "picture %d/%d was not drawn\n", cave, level);
        std::exit(1);
      }
      total += sink.Bytes.size();
      if (pngs) pngs->push_back(std::move(sink.Bytes));
    }
  }
  return total;
}

// The codec's encoder and then zlib's choices on the filtered rows of the default PNGs: the
// total size of the PNGs with each one's stream, and the time of the compression alone.
void CompareWithZlib(const std::vector<std::string>& pngs) {
  std::vector<bench_zlib::PngRows> rows;
  size_t outside = 0;  // the bytes of the PNGs outside their IDAT chunks
  for (const std::string& png : pngs) {
    rows.push_back(bench_zlib::RowsOfPng(png));
    outside += png.size() - rows.back().IdatBytes;
  }
  auto own = [&] {
    const Clock::time_point start = Clock::now();
    size_t total = outside;
    for (const bench_zlib::PngRows& picture : rows) {
      std::vector<uint8_t> stream;
      cavalith::ZlibStream(picture.Rows.data(), picture.Rows.size(),
                           cavalith::PngDeflateOptions({}, picture.Stride, picture.Depth), stream);
      total += bench_zlib::IdatBytesFor(stream.size());
    }
    return Result{"the codec's encoder (the default)", total, Seconds(start)};
  };
  std::vector<Result> results{own()};
  for (const ZlibCandidate& candidate : kZlibCandidates) {
    const Clock::time_point start = Clock::now();
    size_t total = outside;
    for (const bench_zlib::PngRows& picture : rows) {
      bench_zlib::ZlibSettings settings = candidate.settings;
      settings.BlockBytes = candidate.block_rows * picture.Stride;
      total += bench_zlib::IdatBytesFor(
          bench_zlib::ZlibCompress(picture.Rows.data(), picture.Rows.size(), settings).size());
    }
    results.push_back({candidate.name, total, Seconds(start)});
  }
  results.push_back(own());
  results.back().name = "the codec's encoder, once more after the others";
  std::printf(
      "the same filtered rows compressed by zlib (total bytes of the PNGs, time of the "
      "compression alone, each beside the codec's encoder):\n");
  PrintResults(results);
}

void CompareCandidates(const fs::path& dir) {
  const std::unique_ptr<ReadRun> run = ReadGame(dir);
  std::printf(
      "every picture into memory on one thread, by compression (total bytes, time, "
      "each beside the default):\n");
  // A first pass, not timed, warms the encoder's buffers and the caches, and keeps the default
  // PNGs for the comparison with zlib.
  std::vector<std::string> pngs;
  CompressAll(*run, kCandidates[0].compression, &pngs);
  std::vector<Result> results;
  for (const Candidate& candidate : kCandidates) {
    const Clock::time_point start = Clock::now();
    const size_t total = CompressAll(*run, candidate.compression);
    results.push_back({candidate.name, total, Seconds(start)});
  }
  const Clock::time_point again = Clock::now();
  const size_t again_total = CompressAll(*run, kCandidates[0].compression);
  results.push_back({"default, once more after the others", again_total, Seconds(again)});
  PrintResults(results);
  CompareWithZlib(pngs);
}

// WriteCavePictures alone on the game in dir, with at most threads encoders; its time.
double TimeInProcess(const fs::path& dir, int threads) {
  const std::unique_ptr<ReadRun> run = ReadGame(dir);
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  cavalith::QuietSink quiet;
  const Clock::time_point start = Clock::now();
  try {
    const cavalith::RunPlan plan =
        cavalith::PlanRun("game.bd", run->game->GameInfo, run->read.settings);
    cavalith::WriteCavePictures({*run->game, run->read.settings, run->read.graphics}, plan,
                                run->files, quiet, std::min(cores, static_cast<size_t>(threads)));
  } catch (const cavalith::Fault& e) {
    std::fprintf(stderr, "the in-process PNG run failed with error %d\n", cavalith::Number(e.Code));
    std::exit(1);
  }
  const double seconds = Seconds(start);
  fs::current_path(back);
  return seconds;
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

// The PNG run of the program on 1, 4 and 8 cores (those the machine has), rounds rounds of each
// in turn, each in a fresh folder; prints each count's median time and its efficiency.
void CompareCores(const fs::path& root, const std::string& game, const std::string& graphics,
                  const std::string& program, int rounds, unsigned cores) {
  std::vector<unsigned> counts;
  for (unsigned count : {1u, 4u, 8u}) {
    if (count <= cores) counts.push_back(count);
  }
  std::vector<std::vector<double>> times(counts.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < counts.size(); ++i) {
      const fs::path dir = FreshInputs(root, "cores", game, graphics, "PictureFormat=png\n");
      ::sync();
      const std::string pinned = "taskset -c 0-" + std::to_string(counts[i] - 1) + " " + program;
      times[i].push_back(TimeCommand(dir, pinned));
    }
  }
  const double one = Median(times[0]);
  std::printf(
      "the PNG run on cores (median of %d rounds; efficiency: 1-core time / time / cores):\n",
      rounds);
  for (size_t i = 0; i < counts.size(); ++i) {
    const double median = Median(times[i]);
    std::printf("  %u cores: %7.1f ms   efficiency %.3f\n", counts[i], median * 1e3,
                one / median / counts[i]);
  }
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

// Copies the PNGs of from into a fresh folder to, runs command on each (its {} the name) on
// jobs processes at a time, and returns the number and total size of the PNGs left in to.
std::pair<int, uintmax_t> Optimized(const fs::path& from, const fs::path& to,
                                    const std::string& command, unsigned jobs) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.path().extension() == ".png") fs::copy(entry.path(), to);
  }
  TimeCommand(to, "ls *.png | xargs -P " + std::to_string(jobs) + " -I{} " + command);
  return Files(to, ".png");
}

double Ratio(uintmax_t a, uintmax_t b) { return static_cast<double>(a) / static_cast<double>(b); }

}  // namespace

int main(int argc, char** argv) {
  const int asked = argc > 1 ? std::atoi(argv[1]) : 5;
  const int rounds = asked < 0 ? -asked : asked;
  const fs::path root =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "cavalith_png_bench";
  const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  fs::create_directories(root);
  const std::string game = GameText();
  const std::string graphics = ReadText(CAVALITH_GRAPHICS_PATH);
  if (graphics.empty()) {
    std::fprintf(stderr, "cannot read %s\n", CAVALITH_GRAPHICS_PATH);
    return 1;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%u cores; the PNG run on %zu encoder threads%s\n", cores,
              threads > 0 ? std::min<size_t>(cores, static_cast<size_t>(threads)) : size_t{cores},
              threads > 0 ? " (WriteCavePictures in this process)" : "");
  const std::string program = std::string("'") + CAVALITH_BIN_PATH + "' game.bd";
  const std::string mogrify =
      threads > 0 ? "mogrify -limit thread " + std::to_string(threads) + " -format png *.bmp"
                  : "mogrify -format png *.bmp";

  if (asked >= 0) CompareCandidates(FreshInputs(root, "candidates", game, graphics));
  if (rounds == 0) return 0;

  CompareCores(root, game, graphics, program, rounds, cores);

  std::vector<double> ratios;
  std::pair<int, uintmax_t> ours, magick, optipng, zopflipng;
  std::printf("rounds (PNG run / (BMP run + mogrify)):\n");
  for (int round = 0; round < rounds; ++round) {
    const fs::path png_dir = FreshInputs(root, "png", game, graphics, "PictureFormat=png\n");
    ::sync();
    const double png =
        threads > 0 ? TimeInProcess(png_dir, threads) : TimeCommand(png_dir, program);

    const fs::path bmp_dir = FreshInputs(root, "bmp", game, graphics);
    ::sync();
    const double bmp = TimeCommand(bmp_dir, program);
    const double magick_time = TimeCommand(bmp_dir, mogrify);
    ratios.push_back(png / (bmp + magick_time));
    std::printf("  %d: PNG run %7.1f ms, BMP run %6.1f ms + mogrify %7.1f ms   ratio %.3f\n",
                round + 1, png * 1e3, bmp * 1e3, magick_time * 1e3, ratios.back());

    if (round == 0) {
      ours = Files(png_dir, ".png");
      magick = Files(bmp_dir, ".png");
      // optipng keeps a file it cannot make smaller, so it starts from ImageMagick's PNGs.
      optipng = Optimized(bmp_dir, root / "optipng", "optipng -quiet -o2 {}", cores);
      zopflipng = Optimized(png_dir, root / "zopflipng", "zopflipng -y {} {}", cores);
    }
  }
  fs::remove_all(root);
  if (ours.first != kCaves * kLevels || magick.first != ours.first || optipng.first != ours.first ||
      zopflipng.first != ours.first) {
    std::fprintf(stderr, "%d PNGs written, %d converted, %d by optipng, %d by zopflipng\n",
                 ours.first, magick.first, optipng.first, zopflipng.first);
    return 1;
  }

  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%d pictures, %d rounds: time ratio median %.3f, from %.3f to %.3f\n", ours.first,
              rounds, Median(ratios), sorted.front(), sorted.back());
  std::printf("total size of the PNGs (first round), and the ratio to optipng -o2's:\n");
  std::printf("  the program's:                   %10ju bytes   ratio %.3f\n", ours.second,
              Ratio(ours.second, optipng.second));
  std::printf("  ImageMagick's:                   %10ju bytes   ratio %.3f\n", magick.second,
              Ratio(magick.second, optipng.second));
  std::printf("  ImageMagick's after optipng -o2:  %10ju bytes   ratio 1\n", optipng.second);
  std::printf("  the program's after zopflipng:   %10ju bytes   ratio %.3f\n", zopflipng.second,
              Ratio(zopflipng.second, optipng.second));
  return 0;
}
