// Codec benchmark: the codec's deflate encoder against zlib's level 9 on the same inputs, each
// run in a child process of its own so that its peak memory is its own.
//
//   codec_bench [giant border] [random MB] [input]
//
// The inputs: the filtered rows of cave pictures (a frame of the border's width around 40 x 22
// cells of 16 x 16 pixels, at 4 bits a pixel, as the PNG writer hands them over) for the
// default frame, frames of 300, 1000, 2000 and 6000 pixels and a giant one (default 12000, at 8
// bits a pixel); and random bytes (default 12 MB), in rows of 4000 bytes. The rows are made as they
// are handed over, so no input is held whole. For each: the input size, the compressed sizes,
// the processor times (the making of the rows taken off; an input under 30 MB compressed again
// and again up to about 30 MB, the fastest of three children kept) and the peak memory (maximum
// resident set) of each child, the ratios of ours to zlib's, and our peak memory beside the
// input size. With input (1 to 7), that one alone, ours only, in this process (for a profiler).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/png_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// An input made row by row: its row count, its row size and a function that fills row y.
struct Input {
  std::string name;
  size_t rows = 0;
  size_t stride = 0;
  int depth = 4;
  std::function<void(size_t y, uint8_t* row)> fill;
};

uint32_t Next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 16;
}

// The rows of a cave picture with a frame of border pixels, depth bits a pixel: the filter
// byte 0, then the frame (index 0) and the cells, each one of six kinds of 16 x 16 pixels.
Input CavePicture(const std::string& name, size_t border, int depth) {
  Input input;
  input.name = name;
  input.depth = depth;
  const size_t width = 640 + 2 * border;
  input.rows = 352 + 2 * border;
  input.stride = (width * static_cast<size_t>(depth) + 7) / 8 + 1;
  auto kinds = std::make_shared<std::vector<uint8_t>>(6 * 256);
  auto cells = std::make_shared<std::vector<uint8_t>>(40 * 22);
  uint32_t state = 7;
  for (size_t i = 0; i < kinds->size(); ++i) {
    const size_t kind = i / 256;
    (*kinds)[i] = kind == 0 ? 1 : kind == 1 ? 2 : static_cast<uint8_t>(1 + Next(state) % 4);
  }
  for (uint8_t& cell : *cells) cell = static_cast<uint8_t>(Next(state) % 6);
  input.fill = [=, stride = input.stride](size_t y, uint8_t* row) {
    std::vector<uint8_t> pixels(width, 0);
    if (y >= border && y < border + 352) {
      const size_t cy = (y - border) / 16, py = (y - border) % 16;
      for (size_t x = 0; x < 640; ++x) {
        const size_t kind = (*cells)[cy * 40 + x / 16];
        pixels[border + x] = (*kinds)[kind * 256 + py * 16 + x % 16];
      }
    }
    std::memset(row, 0, stride);
    const int per_byte = 8 / depth;
    for (size_t x = 0; x < width; ++x) {
      const int shift = 8 - depth * (1 + static_cast<int>(x % static_cast<size_t>(per_byte)));
      row[1 + x / static_cast<size_t>(per_byte)] |= static_cast<uint8_t>(pixels[x] << shift);
    }
  };
  return input;
}

Input RandomBytes(size_t megabytes) {
  Input input;
  input.name = std::to_string(megabytes) + " MB of random bytes";
  input.stride = 4000;
  input.rows = megabytes * 1000000 / input.stride;
  input.fill = [](size_t y, uint8_t* row) {
    uint32_t state = static_cast<uint32_t>(y * 2654435761u + 1);
    for (size_t i = 0; i < 4000; ++i) row[i] = static_cast<uint8_t>(Next(state));
  };
  return input;
}

struct Measure {
  size_t bytes = 0;    // compressed
  double seconds = 0;  // compressing, rows made included
  long peak_kb = 0;    // the child's maximum resident set
};

// Runs work in a child; its compressed size and time come back through a pipe.
Measure InChild(const std::function<Measure()>& work) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    const Measure m = work();
    if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Measure m;
  if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) std::exit(1);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a child failed\n");
    std::exit(1);
  }
  m.peak_kb = usage.ru_maxrss;
  // The child's processor time, which the other work on the machine disturbs less than the
  // time on the clock.
  m.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return m;
}

// Runs work repeats times; its last measure, its time divided among the runs.
Measure Repeated(int repeats, const std::function<Measure()>& work) {
  Measure m;
  for (int i = 0; i < repeats; ++i) m = work();
  return m;
}

// The fastest of times runs of work, each in a child, with the child's processor time divided
// among the repeats it made.
Measure Fastest(int times, int repeats, const std::function<Measure()>& work) {
  Measure best = InChild(work);
  for (int i = 1; i < times; ++i) {
    const Measure m = InChild(work);
    if (m.seconds < best.seconds) best = m;
  }
  best.seconds /= repeats;
  return best;
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The codec's encoder with the PNG writer's settings for these rows, fed row by row; the
// compressed bytes are counted and dropped as they come.
Measure Ours(const Input& input, const cavalith::PngCompression& compression) {
  std::vector<uint8_t> row(input.stride), out;
  const Clock::time_point start = Clock::now();
  cavalith::DeflateEncoder encoder(
      cavalith::PngDeflateOptions(compression, input.stride, input.depth), true, out);
  Measure m;
  for (size_t y = 0; y < input.rows; ++y) {
    input.fill(y, row.data());
    encoder.Write(row.data(), row.size());
    m.bytes += out.size();
    out.clear();
  }
  encoder.Finish();
  m.bytes += out.size();
  m.seconds = Since(start);
  return m;
}

// zlib's level 9, fed row by row.
Measure Zlib9(const Input& input) {
  std::vector<uint8_t> row(input.stride), out(1 << 16);
  const Clock::time_point start = Clock::now();
  z_stream zlib{};
  if (deflateInit(&zlib, 9) != Z_OK) std::exit(1);
  Measure m;
  auto run = [&](int flush) {
    do {
      zlib.next_out = out.data();
      zlib.avail_out = static_cast<uInt>(out.size());
      deflate(&zlib, flush);
      m.bytes += out.size() - zlib.avail_out;
    } while (zlib.avail_out == 0);
  };
  for (size_t y = 0; y < input.rows; ++y) {
    input.fill(y, row.data());
    zlib.next_in = row.data();
    zlib.avail_in = static_cast<uInt>(row.size());
    run(Z_NO_FLUSH);
  }
  run(Z_FINISH);
  deflateEnd(&zlib);
  m.seconds = Since(start);
  return m;
}

// The rows made alone: the time that both measures hold besides the compression.
Measure RowsAlone(const Input& input) {
  std::vector<uint8_t> row(input.stride);
  const Clock::time_point start = Clock::now();
  Measure m;
  for (size_t y = 0; y < input.rows; ++y) {
    input.fill(y, row.data());
    m.bytes += row[row.size() / 2];
  }
  m.seconds = Since(start);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t giant = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 12000;
  const size_t random_mb = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 12;
  const std::vector<Input> inputs = {
      CavePicture("cave picture, frame 4", 4, 4),
      CavePicture("cave picture, frame 300", 300, 4),
      CavePicture("cave picture, frame 1000", 1000, 4),
      CavePicture("cave picture, frame 2000", 2000, 4),
      CavePicture("cave picture, frame 6000", 6000, 4),
      RandomBytes(random_mb),
      CavePicture("cave picture, frame " + std::to_string(giant) + ", 8 bits", giant, 8),
  };
  if (argc > 3) {
    const Measure ours = Ours(inputs.at(static_cast<size_t>(std::atoi(argv[3]) - 1)), {});
    std::printf("%zu bytes, %.2f s\n", ours.bytes, ours.seconds);
    return 0;
  }
  std::printf("the codec's encoder (PNG settings) against zlib level 9, each in a child:\n");
  for (const Input& input : inputs) {
    const double input_mb = static_cast<double>(input.rows * input.stride) / 1e6;
    // Small inputs are measured three times and the fastest kept, against the noise.
    // Small inputs are compressed again and again in each child, up to about 30 MB, and the
    // fastest of three children is kept, against the noise of other work on the machine.
    const int times = input_mb < 50 ? 3 : 1;
    const int repeats = std::max(1, static_cast<int>(30 / input_mb));
    auto measure = [&](const std::function<Measure()>& work) {
      return Fastest(times, repeats, [&] { return Repeated(repeats, work); });
    };
    const Measure rows = measure([&] { return RowsAlone(input); });
    const Measure ours = measure([&] { return Ours(input, {}); });
    const Measure zlib = measure([&] { return Zlib9(input); });
    const double our_time = ours.seconds - rows.seconds, zlib_time = zlib.seconds - rows.seconds;
    std::printf("  %s: %.1f MB in\n", input.name.c_str(), input_mb);
    std::printf("    ours   %11zu bytes %8.2f s %7ld MB peak\n", ours.bytes, our_time,
                ours.peak_kb / 1024);
    std::printf("    zlib 9 %11zu bytes %8.2f s %7ld MB peak\n", zlib.bytes, zlib_time,
                zlib.peak_kb / 1024);
    std::printf(
        "    ratio ours / zlib 9: size %.3f, time %.2f; our peak memory %.2f of the input\n",
        static_cast<double>(ours.bytes) / static_cast<double>(zlib.bytes), our_time / zlib_time,
        static_cast<double>(ours.peak_kb) * 1024 / (input_mb * 1e6));
    std::fflush(stdout);
  }
  return 0;
}
