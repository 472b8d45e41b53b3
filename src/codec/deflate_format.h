// The numbers of the deflate format that the encoder's parts share: the window, the match
// lengths, the alphabets and the tables of length and distance codes.
#ifndef CAVALITH_CODEC_DEFLATE_FORMAT_H_
#define CAVALITH_CODEC_DEFLATE_FORMAT_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace cavalith::deflate {

inline constexpr int kWindow = 32768;
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 258;
inline constexpr int kLiteralCodes = 286;       // literals, the block end (256) and 29 length codes
inline constexpr int kFixedLiteralCodes = 288;  // the fixed code's two more shape the code
inline constexpr int kDistanceCodes = 30;
inline constexpr int kCodeLengthCodes = 19;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kMaxBits = 15;
inline constexpr int kMaxCodeLengthBits = 7;
inline constexpr size_t kStoredMax = 65535;

inline constexpr int kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr int kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code-length code are written.
inline constexpr int kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// The position of the highest bit set (0 for 0 and 1).
constexpr int FloorLog2(uint32_t value) {
  return value == 0 ? 0 : static_cast<int>(std::bit_width(value)) - 1;
}

// The length code (0..28, for symbols 257..285) of each match length.
constexpr std::array<uint8_t, kMaxMatch + 1> LengthCodeTable() {
  std::array<uint8_t, kMaxMatch + 1> code{};
  for (int c = 0; c < 29; ++c) {
    const int end = c + 1 < 29 ? kLengthBase[c + 1] : kMaxMatch + 1;
    for (int length = kLengthBase[c]; length < end && length <= kMaxMatch; ++length) {
      code[static_cast<size_t>(length)] = static_cast<uint8_t>(c);
    }
  }
  code[kMaxMatch] = 28;
  return code;
}
inline constexpr std::array<uint8_t, kMaxMatch + 1> kLengthCode = LengthCodeTable();

// The distance code (0..29) of a distance 1..32768.
constexpr int DistanceCode(int distance) {
  if (distance <= 4) return distance - 1;
  const int n = FloorLog2(static_cast<uint32_t>(distance - 1));
  return 2 * n + ((distance - 1) >> (n - 1) & 1);
}

// The code lengths of the fixed codes.
constexpr std::array<uint8_t, kFixedLiteralCodes> FixedLiteralLengthTable() {
  std::array<uint8_t, kFixedLiteralCodes> lengths{};
  for (int s = 0; s < kFixedLiteralCodes; ++s) {
    lengths[static_cast<size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  }
  return lengths;
}
inline constexpr std::array<uint8_t, kFixedLiteralCodes> kFixedLiteralLengths =
    FixedLiteralLengthTable();
constexpr std::array<uint8_t, kDistanceCodes> FixedDistanceLengthTable() {
  std::array<uint8_t, kDistanceCodes> lengths{};
  for (uint8_t& length : lengths) length = 5;
  return lengths;
}
inline constexpr std::array<uint8_t, kDistanceCodes> kFixedDistanceLengths =
    FixedDistanceLengthTable();

}  // namespace cavalith::deflate

#endif  // CAVALITH_CODEC_DEFLATE_FORMAT_H_
