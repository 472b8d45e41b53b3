// PNG benchmark: games written as PNG by the program, against what a user does without it: the
// BMP run followed by ImageMagick's `mogrify -format png` over the pictures; and the PNGs' sizes
// against zopflipng's.
//
//   png_bench [rounds] [folder] [threads] [zopflipng sizes folder]
//
// First, in this process and on one thread, every picture of the benchmark game (60 caves with
// 5 levels, every level drawn: 300 pictures) is compressed into memory with each of a list of
// parse, filter and bit depth choices, each beside the default: the measurement behind the
// defaults of PngCompression, and what each of its choices buys. Then the filtered rows of the
// default PNGs are compressed by zlib (bench/zlib_reference.h) with each of a list of search,
// level, strategy and block choices, beside the codec's own encoder on the same rows (pass "0" as
// rounds to stop after these; a negative number of rounds skips them).
//
// Then, for each set of bench/bench_sets.h (the benchmark game, the example game with every
// level, generated games of several shapes, the example game with a border of 300), each round
// times, in fresh folders, the PNG run of the program and the BMP run plus mogrify (each over
// every game of the set), one right after the other, and prints their ratio; the median and the
// spread of the rounds' ratios come last, and the ratio of the sums over all sets. With threads
// above 0, the PNG run is WriteCavePictures in this process with at most that many encoder
// threads, and mogrify gets as many. From the first round come the total sizes of the program's
// PNGs, of ImageMagick's PNGs of the same pictures, of ImageMagick's PNGs after `optipng -o2`
// (which keeps a file that it cannot make smaller, so it is not given ours), and, where zopflipng
// (Debian zopfli) is on PATH, of zopflipng's PNGs of the program's, with default settings (it
// keeps its input where it cannot beat it): the ratio of the totals, the largest ratio of one
// picture and the number of pictures more than 5% above zopflipng's. Every picture of the first
// round is read back: zlib and libdeflate (where the benchmark finds it, Debian libdeflate-dev)
// inflate its rows, which through its palette must give the pixels of its BMP. zopflipng takes
// seconds a picture, so the size it gives for a picture is kept in the sizes folder (default
// cavalith_zopflipng_sizes in the temporary folder), under a hash of the picture's rows and its
// other chunks, and asked again only for a picture it has not seen. Needs mogrify (Debian
// imagemagick) and optipng on PATH. Before the sets, the PNG run of the program on the benchmark
// game on 1, 4 and 8 of the machine's cores (taskset, as many as it has), as many rounds of each
// side by side, and the efficiency of each: the one-core time / its time / its cores.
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

#ifdef CAVALITH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "base/console.h"
#include "base/output_files.h"
#include "base/resource_files.h"
#include "bench_game.h"
#include "bench_sets.h"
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
    {"default (1 round, depth 1024, nice 258, cut/16, 1 block round)", cavalith::PngCompression()},
    {"fixed-code costs only", With([](cavalith::PngCompression& c) { c.ParseRounds = 0; })},
    {"3 rounds", With([](cavalith::PngCompression& c) { c.ParseRounds = 3; })},
    {"tree depth 32", With([](cavalith::PngCompression& c) { c.ParseChain = 32; })},
    {"tree depth 256", With([](cavalith::PngCompression& c) { c.ParseChain = 256; })},
    {"nice 32", With([](cavalith::PngCompression& c) { c.ParseNice = 32; })},
    {"nice 64", With([](cavalith::PngCompression& c) { c.ParseNice = 64; })},
    {"no block rounds", With([](cavalith::PngCompression& c) { c.BlockRounds = 0; })},
    {"3 block rounds", With([](cavalith::PngCompression& c) { c.BlockRounds = 3; })},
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
std::unique_ptr<ReadRun> ReadGame(const fs::path& dir, const std::string& input = "game.bd") {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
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

// WriteCavePictures alone on each game of set in dir, with at most threads encoders; the sum of
// their times.
double TimeInProcess(const fs::path& dir, const bench_sets::Set& set, int threads) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  double seconds = 0;
  for (const bench_sets::GameFile& game : set.games) {
    const std::unique_ptr<ReadRun> run = ReadGame(dir, game.name);
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    cavalith::QuietSink quiet;
    const Clock::time_point start = Clock::now();
    try {
      const cavalith::RunPlan plan =
          cavalith::PlanRun(game.name, run->game->GameInfo, run->read.settings);
      cavalith::WriteCavePictures({*run->game, run->read.settings, run->read.graphics}, plan,
                                  run->files, quiet, std::min(cores, static_cast<size_t>(threads)));
    } catch (const cavalith::Fault& e) {
      std::fprintf(stderr, "the in-process PNG run failed with error %d\n",
                   cavalith::Number(e.Code));
      std::exit(1);
    }
    seconds += Seconds(start);
    fs::current_path(back);
  }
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

// A fresh folder holding a set's games, the item graphics and the benchmark's preferences with
// the set's and the extra lines.
fs::path FreshSet(const fs::path& root, const std::string& name, const bench_sets::Set& set,
                  const std::string& graphics, const std::string& more_preferences) {
  const fs::path dir = FreshInputs(root, name, "", graphics, set.preferences + more_preferences);
  fs::remove(dir / "game.bd");
  for (const bench_sets::GameFile& game : set.games) WriteText(dir / game.name, game.text);
  return dir;
}

// The shell command that converts every game of set with the program.
std::string RunCommand(const bench_sets::Set& set) {
  std::string command = "for game in";
  for (const bench_sets::GameFile& game : set.games) command += " " + game.name;
  return command + "; do '" + CAVALITH_BIN_PATH + "' \"$game\" || exit 1; done";
}

// A hash of a PNG's pixels and chunks, that does not change with its compression: FNV-1a over
// its filtered rows and its bytes outside the IDAT chunks.
std::string PictureKey(const std::string& png) {
  const bench_zlib::PngRows rows = bench_zlib::RowsOfPng(png);
  uint64_t hash = 14695981039346656037ull;
  auto add = [&](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (uint8_t byte : rows.Rows) add(byte);
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(png[at])) << 24 |
                          static_cast<size_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
                          static_cast<size_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
                          static_cast<uint8_t>(png[at + 3]);
    if (png.compare(at + 4, 4, "IDAT") != 0) {
      for (size_t i = at; i < at + 12 + length; ++i) add(static_cast<uint8_t>(png[i]));
    }
    at += 12 + length;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The program's PNGs in dir, and zopflipng's size of each: from the sizes folder, or zopflipng
// run (on jobs processes) on the pictures it does not hold yet, whose sizes it then keeps.
struct Sizes {
  std::vector<std::string> names;
  std::vector<uintmax_t> ours, zopflipng;
};
Sizes ZopflipngSizes(const fs::path& dir, const fs::path& sizes, const fs::path& work,
                     unsigned jobs) {
  fs::create_directories(sizes);
  fs::remove_all(work);
  fs::create_directories(work);
  std::vector<std::string> keys;
  Sizes result;
  bool missing = false;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".png") continue;
    const std::string png = ReadText(entry.path());
    keys.push_back(PictureKey(png));
    result.names.push_back(entry.path().filename().string());
    result.ours.push_back(png.size());
    if (!fs::exists(sizes / keys.back()) && !fs::exists(work / (keys.back() + ".png"))) {
      WriteText(work / (keys.back() + ".png"), png);
      missing = true;
    }
  }
  if (missing) {
    TimeCommand(work, "ls *.png | xargs -P " + std::to_string(jobs) +
                          " -I{} sh -c 'zopflipng -y {} out_{} >/dev/null'");
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("out_", 0) != 0) continue;
      WriteText(sizes / name.substr(4, 16), std::to_string(fs::file_size(entry.path())));
    }
  }
  for (const std::string& key : keys) {
    result.zopflipng.push_back(std::strtoull(ReadText(sizes / key).c_str(), nullptr, 10));
  }
  fs::remove_all(work);
  return result;
}

// Prints the sizes beside zopflipng's: the ratio of the totals, the largest ratio of one picture
// and the number of pictures more than 5% above, with the names of the first few.
void PrintBesideZopflipng(const Sizes& sizes) {
  uintmax_t ours = 0, theirs = 0;
  double worst = 0;
  std::string above_names;
  int above = 0;
  for (size_t i = 0; i < sizes.ours.size(); ++i) {
    ours += sizes.ours[i];
    theirs += sizes.zopflipng[i];
    const double ratio = Ratio(sizes.ours[i], sizes.zopflipng[i]);
    worst = std::max(worst, ratio);
    if (ratio <= 1.05) continue;
    if (++above <= 8) above_names += " " + sizes.names[i];
  }
  std::printf(
      "  the program's beside zopflipng's:  %10ju against %10ju bytes   ratio %.4f, "
      "largest of one picture %.3f, %d above 1.05%s\n",
      ours, theirs, Ratio(ours, theirs), worst, above, above_names.c_str());
}

// The chunks of a PNG: the header's width, height and bit depth, the palette and the zlib
// stream of the IDAT chunks.
struct PngChunks {
  uint32_t width = 0, height = 0;
  int depth = 0;
  std::string palette, stream;
};
PngChunks ChunksOf(const std::string& png) {
  auto be32 = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(png[at + i]);
    return value;
  };
  PngChunks chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = be32(at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      chunks.width = be32(at + 8);
      chunks.height = be32(at + 12);
      chunks.depth = static_cast<uint8_t>(png[at + 16]);
    } else if (type == "PLTE") {
      chunks.palette = png.substr(at + 8, length);
    } else if (type == "IDAT") {
      chunks.stream += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  return chunks;
}

// Every PNG in png_dir read back: its stream inflated by zlib (and by libdeflate, where the
// benchmark is built with it) to the same rows, and those rows, through the palette, the pixels
// of the BMP of the same name in bmp_dir. Exits at the first picture that differs.
void CheckPixels(const fs::path& png_dir, const fs::path& bmp_dir) {
  for (const auto& entry : fs::directory_iterator(png_dir)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    const std::string png = ReadText(entry.path());
    const std::vector<uint8_t> rows = bench_zlib::RowsOfPng(png).Rows;  // zlib's inflate
    const PngChunks chunks = ChunksOf(png);
    auto fail = [&](const char* what) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), what);
      std::exit(1);
    };
#ifdef CAVALITH_HAVE_LIBDEFLATE
    std::vector<uint8_t> again(rows.size());
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    size_t in = 0, out = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflater, chunks.stream.data(), chunks.stream.size(),
                                      again.data(), again.size(), &in, &out);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || in != chunks.stream.size() || again != rows) {
      fail("libdeflate does not inflate the rows that zlib does");
    }
#endif
    const std::string bmp = ReadText(bmp_dir / fs::path(name).replace_extension(".bmp"));
    auto le32 = [&](size_t at) {
      uint32_t value = 0;
      for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bmp[at + i]);
      return value;
    };
    if (bmp.size() < 54 || le32(18) != chunks.width || le32(22) != chunks.height) {
      fail("the BMP has another size");
    }
    const size_t stride = (size_t{chunks.width} * static_cast<size_t>(chunks.depth) + 7) / 8 + 1;
    const size_t bmp_row = (3 * size_t{chunks.width} + 3) / 4 * 4;
    const size_t pixels = le32(10);
    const int per_byte = 8 / chunks.depth;
    for (size_t y = 0; y < chunks.height; ++y) {
      const uint8_t* row = rows.data() + y * stride;
      if (row[0] != 0) fail("a row is filtered");
      // The BMP's rows go from the bottom up, each pixel blue, green, red.
      const size_t bmp_at = pixels + (chunks.height - 1 - y) * bmp_row;
      for (size_t x = 0; x < chunks.width; ++x) {
        const int shift = 8 - chunks.depth * (1 + static_cast<int>(x % per_byte));
        const size_t index = (row[1 + x / per_byte] >> shift) & ((1 << chunks.depth) - 1);
        if (3 * index + 2 >= chunks.palette.size()) fail("an index beyond the palette");
        for (size_t c = 0; c < 3; ++c) {
          if (chunks.palette[3 * index + c] != bmp[bmp_at + 3 * x + 2 - c]) {
            fail("a pixel differs from the BMP's");
          }
        }
      }
    }
  }
}

// The timed rounds and the sizes of one set; the sums of the PNG runs' times and of the BMP runs'
// plus mogrify's, over the rounds.
std::pair<double, double> MeasureSet(const bench_sets::Set& set, const fs::path& root,
                                     const fs::path& sizes_folder, const std::string& graphics,
                                     int rounds, int threads, bool zopflipng) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::string program = RunCommand(set);
  const std::string mogrify =
      threads > 0 ? "mogrify -limit thread " + std::to_string(threads) + " -format png *.bmp"
                  : "mogrify -format png *.bmp";
  std::vector<double> ratios;
  std::pair<double, double> sums{0, 0};
  std::pair<int, uintmax_t> ours, magick, optipng;
  std::printf("%s (%zu games), rounds (PNG run / (BMP run + mogrify)):\n", set.name.c_str(),
              set.games.size());
  Sizes sizes;
  for (int round = 0; round < rounds; ++round) {
    const fs::path png_dir = FreshSet(root, "png", set, graphics, "PictureFormat=png\n");
    ::sync();
    const double png =
        threads > 0 ? TimeInProcess(png_dir, set, threads) : TimeCommand(png_dir, program);

    const fs::path bmp_dir = FreshSet(root, "bmp", set, graphics, "");
    ::sync();
    const double bmp = TimeCommand(bmp_dir, program);
    const double magick_time = TimeCommand(bmp_dir, mogrify);
    ratios.push_back(png / (bmp + magick_time));
    sums.first += png;
    sums.second += bmp + magick_time;
    std::printf("  %d: PNG run %7.1f ms, BMP run %6.1f ms + mogrify %7.1f ms   ratio %.3f\n",
                round + 1, png * 1e3, bmp * 1e3, magick_time * 1e3, ratios.back());

    if (round == 0) {
      CheckPixels(png_dir, bmp_dir);
      ours = Files(png_dir, ".png");
      magick = Files(bmp_dir, ".png");
      // optipng keeps a file it cannot make smaller, so it starts from ImageMagick's PNGs.
      optipng = Optimized(bmp_dir, root / "optipng", "optipng -quiet -o2 {}", cores);
      if (zopflipng) sizes = ZopflipngSizes(png_dir, sizes_folder, root / "zopflipng", cores);
    }
  }
  if (ours.first == 0 || magick.first != ours.first || optipng.first != ours.first) {
    std::fprintf(stderr, "%d PNGs written, %d converted, %d by optipng\n", ours.first, magick.first,
                 optipng.first);
    std::exit(1);
  }
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  std::printf("  %d pictures, %d rounds: time ratio median %.3f, from %.3f to %.3f\n", ours.first,
              rounds, Median(ratios), sorted.front(), sorted.back());
  std::printf("  total size of the PNGs (first round), and the ratio to optipng -o2's:\n");
  std::printf("    the program's:                   %10ju bytes   ratio %.3f\n", ours.second,
              Ratio(ours.second, optipng.second));
  std::printf("    ImageMagick's:                   %10ju bytes   ratio %.3f\n", magick.second,
              Ratio(magick.second, optipng.second));
  std::printf("    ImageMagick's after optipng -o2:  %10ju bytes   ratio 1\n", optipng.second);
  if (zopflipng) PrintBesideZopflipng(sizes);
  return sums;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
  const int asked = argc > 1 ? std::atoi(argv[1]) : 5;
  const int rounds = asked < 0 ? -asked : asked;
  const fs::path root =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "cavalith_png_bench";
  const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  const fs::path sizes_folder =
      argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path() / "cavalith_zopflipng_sizes";
  fs::create_directories(root);
  const std::string graphics = ReadText(CAVALITH_GRAPHICS_PATH);
  const std::string example = ReadText(CAVALITH_EXAMPLE_PATH);
  if (graphics.empty() || example.empty()) {
    std::fprintf(stderr, "cannot read %s or %s\n", CAVALITH_GRAPHICS_PATH, CAVALITH_EXAMPLE_PATH);
    return 1;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const bool zopflipng = std::system("command -v zopflipng >/dev/null 2>&1") == 0;
  std::printf("%u cores; the PNG run on %zu encoder threads%s; %s\n", cores,
              threads > 0 ? std::min<size_t>(cores, static_cast<size_t>(threads)) : size_t{cores},
              threads > 0 ? " (WriteCavePictures in this process)" : "",
              (zopflipng ? "zopflipng's sizes from " + sizes_folder.string() + " or zopflipng"
                         : std::string("zopflipng is not installed"))
                  .c_str());

  if (asked >= 0) {
    CompareCandidates(FreshInputs(root, "candidates", GameText(), graphics));
  }
  if (rounds == 0) return 0;

  CompareCores(root, GameText(), graphics, std::string("'") + CAVALITH_BIN_PATH + "' game.bd",
               rounds, cores);

  std::pair<double, double> all{0, 0};
  for (const bench_sets::Set& set : bench_sets::Sets(example)) {
    const std::pair<double, double> sums =
        MeasureSet(set, root, sizes_folder, graphics, rounds, threads, zopflipng);
    all.first += sums.first;
    all.second += sums.second;
  }
  fs::remove_all(root);
  std::printf("all sets: PNG runs / (BMP runs + mogrify), summed over the rounds: %.3f\n",
              all.first / all.second);
  return 0;
}
