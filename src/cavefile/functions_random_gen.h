// The cave generator's pseudo-random sequence: a two-byte state advanced one step at a time.
#ifndef CAVALITH_CAVEFILE_FUNCTIONS_RANDOM_GEN_H_
#define CAVALITH_CAVEFILE_FUNCTIONS_RANDOM_GEN_H_

#include <cstdint>

namespace cavalith {

// Advances the state (both bytes 0..255) by one step in byte arithmetic with carries; the new
// first byte is the step's random value. Both bytes are asserted to lie in 0..255 on entry and
// again after the step.
void NextRandom(int32_t* RandSeed1, int32_t* RandSeed2);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_FUNCTIONS_RANDOM_GEN_H_
