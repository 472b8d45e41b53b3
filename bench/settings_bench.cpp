// Settings benchmark: the deflate encoder's settings measured on sets of PNG pictures. Each set
// is a folder of PNGs the program wrote (the benchmark game, the example game with every level,
// generated caves, noise); their rows, as their IDAT chunks inflate, are compressed again with
// each candidate setting, and for each set the total size, the number of pictures that grow
// (and the most bytes one grows by) and the processor time are printed beside the default's
// (measured once before, to warm the caches), and zlib's level 9 on the same rows.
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
    {"nice 32", With([](cavalith::PngCompression& c) { c.ParseNice = 32; })},
    {"nice 128", With([](cavalith::PngCompression& c) { c.ParseNice = 128; })},
    {"nice 258", With([](cavalith::PngCompression& c) { c.ParseNice = 258; })},
    {"tree depth 64", With([](cavalith::PngCompression& c) { c.ParseChain = 64; })},
    {"tree depth 1024", With([](cavalith::PngCompression& c) { c.ParseChain = 1024; })},
    {"2 rounds", With([](cavalith::PngCompression& c) { c.ParseRounds = 2; })},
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

// The compressed size of each picture's rows under compression, and the time it took.
std::vector<size_t> Sizes(const std::vector<bench_zlib::PngRows>& pictures,
                          const cavalith::PngCompression& compression, double& seconds) {
  std::vector<size_t> sizes;
  const double start = ProcessorSeconds();
  for (const bench_zlib::PngRows& picture : pictures) {
    std::vector<uint8_t> stream;
    cavalith::ZlibStream(picture.Rows.data(), picture.Rows.size(),
                         cavalith::PngDeflateOptions(compression, picture.Stride, picture.Depth),
                         stream);
    sizes.push_back(stream.size());
  }
  seconds = ProcessorSeconds() - start;
  return sizes;
}

void MeasureSet(const fs::path& folder) {
  std::vector<bench_zlib::PngRows> pictures;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) pictures.push_back(bench_zlib::RowsOfPng(ReadFile(file)));
  std::printf("%s: %zu pictures\n", folder.c_str(), pictures.size());
  double base_seconds = 0;
  Sizes(pictures, kCandidates[0].compression, base_seconds);
  const std::vector<size_t> base = Sizes(pictures, kCandidates[0].compression, base_seconds);
  size_t base_total = 0;
  for (size_t size : base) base_total += size;
  for (const Candidate& candidate : kCandidates) {
    double seconds = 0;
    const std::vector<size_t> sizes = Sizes(pictures, candidate.compression, seconds);
    size_t total = 0, grown = 0, most = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      total += sizes[i];
      grown += sizes[i] > base[i];
      if (sizes[i] > base[i]) most = std::max(most, sizes[i] - base[i]);
    }
    std::printf("  %-18s %10zu bytes  size %.4f  %3zu grow (most %5zu bytes)  time %.2f\n",
                candidate.name, total, static_cast<double>(total) / static_cast<double>(base_total),
                grown, most, seconds / base_seconds);
  }
  // zlib's level 9 on the same rows, as the measure of time.
  const double start = ProcessorSeconds();
  size_t zlib_total = 0;
  for (const bench_zlib::PngRows& picture : pictures) {
    zlib_total +=
        bench_zlib::ZlibCompress(picture.Rows.data(), picture.Rows.size(), bench_zlib::Level9())
            .size();
  }
  std::printf("  %-18s %10zu bytes  size %.4f                           time %.2f\n", "zlib 9",
              zlib_total, static_cast<double>(zlib_total) / static_cast<double>(base_total),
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
