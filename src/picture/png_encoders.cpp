// The PNG encoder threads.
#include "picture/png_encoders.h"

#include <algorithm>
#include <thread>

namespace cavalith {

namespace {

size_t png_encoder_limit = 0;

}  // namespace

void SetPngEncoderLimit(size_t limit) { png_encoder_limit = limit; }

size_t PngEncoderCount() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return png_encoder_limit > 0 ? std::min(cores, png_encoder_limit) : cores;
}

}  // namespace cavalith
