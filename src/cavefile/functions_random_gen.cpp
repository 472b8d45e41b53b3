// The cave generator's pseudo-random sequence.
#include "cavefile/functions_random_gen.h"

#include <cassert>

namespace cavalith {

// Advances a pair of bytes by additions that pass their carries on, the second byte first because
// its last carry enters the first byte's sum.
void NextRandom(int32_t* RandSeed1, int32_t* RandSeed2) {
  assert((*RandSeed1 >= 0x00) && (*RandSeed1 <= 0xFF));
  assert((*RandSeed2 >= 0x00) && (*RandSeed2 <= 0xFF));
  const int32_t s1 = *RandSeed1;
  const int32_t s2 = *RandSeed2;
  const int32_t t1 = (s1 & 1) != 0 ? 0x80 : 0;  // bit 0 of s1 moved to bit 7
  const int32_t t2 = s2 >> 1;
  // From 0 and 0x13, this sum is 0x93 and the new second byte 0xA6; no carry arises, so the first
  // becomes 9, from t2.
  int32_t r = s2 + ((s2 & 1) != 0 ? 0x80 : 0);
  int32_t carry = r > 0xFF ? 1 : 0;
  r &= 0xFF;
  r = r + carry + 0x13;
  carry = r > 0xFF ? 1 : 0;
  *RandSeed2 = r & 0xFF;
  r = s1 + carry + t1;
  carry = r > 0xFF ? 1 : 0;
  r &= 0xFF;
  r = r + carry + t2;
  *RandSeed1 = r & 0xFF;
  assert((*RandSeed1 >= 0x00) && (*RandSeed1 <= 0xFF));
  assert((*RandSeed2 >= 0x00) && (*RandSeed2 <= 0xFF));
}

}  // namespace cavalith
