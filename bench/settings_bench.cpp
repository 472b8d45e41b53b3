// Settings benchmark: the deflate encoder's settings measured on sets of PNG pictures. Each set
// is a folder of PNGs the program wrote (the benchmark game, the example game with every level,
// generated caves, noise); their rows, as their IDAT chunks inflate, are compressed again with
// each candidate setting, and for each set the total size, the number of pictures that grow
// (and the most bytes one grows by) and the processor time are printed beside the default's
// (measured once before, to warm the caches), and zlib's level 9 on the same rows. Where a folder
// holds a subfolder zopflipng/ with zopflipng's PNGs of the same names, each candidate's PNGs
// are also weighed against them: the ratio of the totals, the largest ratio of one picture and
// the number of pictures more than 5% larger. The pictures are compressed on up to six threads.
//
//   settings_bench FOLDER...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec/png_file.h"
#include "compression_candidates.h"
#include "zlib_reference.h"

namespace fs = std::filesystem;

namespace {

using bench_candidates::Candidate;
using bench_candidates::With;

const Candidate kCandidates[] = {
    {"default", {}},
    {"nice 64", With([](cavalith::PngCompression& c) { c.ParseNice = 64; })},
    {"nice 128", With([](cavalith::PngCompression& c) { c.ParseNice = 128; })},
    {"tree depth 64", With([](cavalith::PngCompression& c) { c.ParseChain = 64; })},
    {"tree depth 256", With([](cavalith::PngCompression& c) { c.ParseChain = 256; })},
    {"0 rounds", With([](cavalith::PngCompression& c) { c.ParseRounds = 0; })},
    {"2 rounds", With([](cavalith::PngCompression& c) { c.ParseRounds = 2; })},
    {"0 block rounds", With([](cavalith::PngCompression& c) { c.BlockRounds = 0; })},
    {"3 block rounds", With([](cavalith::PngCompression& c) { c.BlockRounds = 3; })},
    {"only past nice", With([](cavalith::PngCompression& c) { c.SkipInsideNice = true; })},
    {"cut/8", With([](cavalith::PngCompression& c) { c.SplitRows = 8; })},
    {"cut/32", With([](cavalith::PngCompression& c) { c.SplitRows = 32; })},
};

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The PNG size of each picture with its rows compressed under compression (the bytes outside
// the IDAT chunks as they are), on up to six threads, and the processor time it took.
std::vector<size_t> Sizes(const std::vector<bench_zlib::PngRows>& pictures,
                          const std::vector<size_t>& outside,
                          const cavalith::PngCompression& compression, double& seconds) {
  std::vector<size_t> sizes(pictures.size());
  const double start = ProcessorSeconds();
  const size_t threads = std::min<size_t>(6, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (size_t i = t; i < pictures.size(); i += threads) {
        const bench_zlib::PngRows& picture = pictures[i];
        std::vector<uint8_t> stream;
        cavalith::ZlibStream(
            picture.Rows.data(), picture.Rows.size(),
            cavalith::PngDeflateOptions(compression, picture.Stride, picture.Depth), stream);
        sizes[i] = outside[i] + bench_zlib::IdatBytesFor(stream.size());
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  seconds = ProcessorSeconds() - start;
  return sizes;
}

// The totals of sizes and of reference, the largest ratio of one picture's and the number of
// pictures more than 5% above their reference.
struct Weighed {
  double total = 0, worst = 0;
  size_t above = 0;
};
Weighed Weigh(const std::vector<size_t>& sizes, const std::vector<size_t>& reference) {
  size_t ours = 0, theirs = 0;
  Weighed weighed;
  for (size_t i = 0; i < sizes.size(); ++i) {
    ours += sizes[i];
    theirs += reference[i];
    const double ratio = static_cast<double>(sizes[i]) / static_cast<double>(reference[i]);
    weighed.worst = std::max(weighed.worst, ratio);
    weighed.above += ratio > 1.05;
  }
  weighed.total = static_cast<double>(ours) / static_cast<double>(theirs);
  return weighed;
}

void MeasureSet(const fs::path& folder) {
  std::vector<bench_zlib::PngRows> pictures;
  std::vector<size_t> outside, zopfli;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string png = ReadFile(file);
    pictures.push_back(bench_zlib::RowsOfPng(png));
    outside.push_back(png.size() - pictures.back().IdatBytes);
    const fs::path reference = folder / "zopflipng" / file.filename();
    if (fs::exists(reference)) zopfli.push_back(fs::file_size(reference));
  }
  const bool weigh = !zopfli.empty() && zopfli.size() == files.size();
  std::printf("%s: %zu pictures%s\n", folder.c_str(), pictures.size(),
              weigh ? ", beside zopflipng's" : "");
  double base_seconds = 0;
  Sizes(pictures, outside, kCandidates[0].compression, base_seconds);
  const std::vector<size_t> base =
      Sizes(pictures, outside, kCandidates[0].compression, base_seconds);
  size_t base_total = 0;
  for (size_t size : base) base_total += size;
  for (const Candidate& candidate : kCandidates) {
    double seconds = 0;
    const std::vector<size_t> sizes = Sizes(pictures, outside, candidate.compression, seconds);
    size_t total = 0, grown = 0, most = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      total += sizes[i];
      grown += sizes[i] > base[i];
      if (sizes[i] > base[i]) most = std::max(most, sizes[i] - base[i]);
    }
    std::printf("  %-18s %10zu bytes  size %.4f  %3zu grow (most %5zu bytes)  time %.2f",
                candidate.name, total, static_cast<double>(total) / static_cast<double>(base_total),
                grown, most, seconds / base_seconds);
    if (weigh) {
      const Weighed w = Weigh(sizes, zopfli);
      std::printf("  zopflipng %.4f, worst %.3f, %zu above 1.05", w.total, w.worst, w.above);
    }
    std::printf("\n");
  }
  // zlib's level 9 on the same rows, as the measure of time.
  const double start = ProcessorSeconds();
  size_t zlib_total = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    zlib_total +=
        outside[i] + bench_zlib::IdatBytesFor(bench_zlib::ZlibCompress(pictures[i].Rows.data(),
                                                                       pictures[i].Rows.size(),
                                                                       bench_zlib::Level9())
                                                  .size());
  }
  std::printf("  %-18s %10zu bytes  size %.4f                           time %.2f (one thread)\n",
              "zlib 9", zlib_total,
              static_cast<double>(zlib_total) / static_cast<double>(base_total),
              (ProcessorSeconds() - start) / base_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: settings_bench FOLDER...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) MeasureSet(argv[i]);
  return 0;
}
