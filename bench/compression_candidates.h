// The encoder's settings that the PNG benchmarks try, each named.
#ifndef CAVALITH_BENCH_COMPRESSION_CANDIDATES_H_
#define CAVALITH_BENCH_COMPRESSION_CANDIDATES_H_

#include "codec/png_file.h"

namespace bench_candidates {

struct Candidate {
  const char* name;
  cavalith::PngCompression compression;
};

// The default compression with one thing changed.
template <typename Change>
cavalith::PngCompression With(Change change) {
  cavalith::PngCompression c;
  change(c);
  return c;
}

}  // namespace bench_candidates

#endif  // CAVALITH_BENCH_COMPRESSION_CANDIDATES_H_
