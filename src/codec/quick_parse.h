// A quick greedy parse for the pieces of input where the full search does not pay.
#ifndef CAVALITH_CODEC_QUICK_PARSE_H_
#define CAVALITH_CODEC_QUICK_PARSE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/deflate_blocks.h"

namespace cavalith::deflate {

// The tokens of data from first to size, taking at each place the longest match among a run,
// the hints (as UsableHints gives them: 1 to 32768, growing) and the last few places of the
// same hash, the nearest of equal ones; or a literal when none has three bytes, or when the
// match at the next place is longer. The places before first are history that the matches may
// reach back into.
void QuickParse(const uint8_t* data, size_t first, size_t size, const std::vector<int>& hints,
                std::vector<Token>& tokens);

}  // namespace cavalith::deflate

#endif  // CAVALITH_CODEC_QUICK_PARSE_H_
