// The PNG encoder threads.
#include "picture/png_encoders.h"

#include <algorithm>
#include <thread>

namespace cavalith {

size_t PngEncoderCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace cavalith
