// The deflate encoder: every stream is read back by zlib's inflate and, where the build has it,
// by libdeflate's, which refuses any stream that is not exactly to the format; the edges of the
// stored blocks, of the window and of the pieces the input is taken in; the stored bound; the
// code lengths keep their limits.
#include "codec/deflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#ifdef CAVALITH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace cavalith {
namespace {

std::vector<uint8_t> Inflated(const std::vector<uint8_t>& stream, size_t expected, int* result) {
  std::vector<uint8_t> out(expected + 16);
  z_stream zlib{};
  inflateInit(&zlib);
  zlib.next_in = const_cast<Bytef*>(stream.data());
  zlib.avail_in = static_cast<uInt>(stream.size());
  zlib.next_out = out.data();
  zlib.avail_out = static_cast<uInt>(out.size());
  *result = inflate(&zlib, Z_FINISH);
  out.resize(zlib.total_out);
  EXPECT_EQ(zlib.avail_in, 0u) << "bytes after the stream";
  inflateEnd(&zlib);
  return out;
}

// Reads a zlib stream back with libdeflate; false, with a message, when it refuses it or gives
// other bytes. Without libdeflate, true.
bool SecondInflaterAgrees(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& data) {
#ifdef CAVALITH_HAVE_LIBDEFLATE
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::vector<uint8_t> out(data.size() + 1);
  size_t in_bytes = 0, out_bytes = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      inflater, stream.data(), stream.size(), out.data(), out.size(), &in_bytes, &out_bytes);
  libdeflate_free_decompressor(inflater);
  out.resize(out_bytes);
  EXPECT_EQ(result, LIBDEFLATE_SUCCESS) << "libdeflate refuses the stream";
  EXPECT_EQ(in_bytes, stream.size()) << "libdeflate: bytes after the stream";
  return result == LIBDEFLATE_SUCCESS && in_bytes == stream.size() && out == data;
#else
  (void)stream, (void)data;
  return true;
#endif
}

// The stream of data under options, checked by both inflaters.
std::vector<uint8_t> CheckedStream(const std::vector<uint8_t>& data,
                                   const DeflateOptions& options) {
  std::vector<uint8_t> stream;
  ZlibStream(data.data(), data.size(), options, stream);
  int result = 0;
  EXPECT_TRUE(Inflated(stream, data.size(), &result) == data);
  EXPECT_EQ(result, Z_STREAM_END);
  EXPECT_TRUE(SecondInflaterAgrees(stream, data));
  return stream;
}

// The size of data's zlib stream in stored blocks: the header, each piece of up to 65535 bytes
// with its 5 bytes, and the check value; when the encoder takes the input in pieces of
// chunk_bytes, the 5 bytes of a new block at each piece's start.
size_t StoredSize(size_t bytes, size_t chunk_bytes = size_t{1} << 20) {
  const size_t pieces = bytes == 0 ? 1 : (bytes + 65534) / 65535;
  const size_t chunks = bytes == 0 ? 1 : (bytes + chunk_bytes - 1) / chunk_bytes;
  return 2 + 5 * pieces + 5 * (chunks - 1) + bytes + 4;
}

// A fixed pseudo-random sequence (a linear congruential generator), the same everywhere.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// A random pattern of period bytes, repeated up to size bytes.
std::vector<uint8_t> Repeated(size_t period, size_t size) {
  const std::vector<uint8_t> pattern = RandomBytes(period, static_cast<uint32_t>(period));
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = pattern[i % period];
  return bytes;
}

// Rows of 16-pixel cells at 4 bits a pixel, each row led by a filter byte, as the PNG rows are.
std::vector<uint8_t> CellRows(size_t cells, size_t rows) {
  const std::vector<uint8_t> kinds = RandomBytes(64 * 8, 7);
  const std::vector<uint8_t> map = RandomBytes(cells * (rows / 16 + 1), 11);
  std::vector<uint8_t> bytes;
  for (size_t y = 0; y < rows; ++y) {
    bytes.push_back(0);
    for (size_t c = 0; c < cells; ++c) {
      const size_t kind = map[(y / 16) * cells + c] % 4;
      for (size_t b = 0; b < 8; ++b) bytes.push_back(kinds[kind * 128 + (y % 16) * 8 + b]);
    }
  }
  return bytes;
}

// Pieces of unlike statistics one after the other: cells, a frame of runs, noise and cells again,
// for the blocks to follow.
std::vector<uint8_t> MixedRows() {
  std::vector<uint8_t> bytes = CellRows(40, 352);
  bytes.insert(bytes.end(), 30000, 0);
  const std::vector<uint8_t> noise = RandomBytes(20000, 5);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  const std::vector<uint8_t> cells = CellRows(20, 120);
  bytes.insert(bytes.end(), cells.begin(), cells.end());
  return bytes;
}

struct StreamCase {
  std::string Name;
  std::vector<uint8_t> Data;
  size_t MostBytes;  // the stream may not be longer (0: no bound)
};

std::vector<StreamCase> StreamCases() {
  return {
      {"empty", {}, 16},
      {"one byte", {0x41}, 16},
      {"two bytes", {0, 0xFF}, 16},
      {"all equal", std::vector<uint8_t>(100000, 0x55), 300},
      {"random", RandomBytes(5000, 1), 5000 + 5000 / 100 + 20},
      {"300 KB random", RandomBytes(300000, 2), 300000 + 300000 / 100 + 20},
      {"period 1 short", Repeated(1, 4), 16},
      {"period 8", Repeated(8, 100000), 400},
      {"period 320", Repeated(320, 100000), 1000},
      {"period 32768", Repeated(32768, 100000), 32768 + 32768 / 100 + 600},
      {"period 32769", Repeated(32769, 100000), 0},
      {"period 258 and 259", Repeated(259, 3000), 600},
      {"cell rows", CellRows(40, 352), 0},
      {"cells, runs and noise", MixedRows(), 0},
  };
}

DeflateOptions PictureOptions(size_t row) {
  DeflateOptions options;
  options.Hints = {8, static_cast<int>(row)};
  options.SplitBytes = row * 16;
  return options;
}

TEST(DeflateStreamTest, EveryInputReadsBackThroughInflate) {
  std::vector<std::pair<std::string, DeflateOptions>> settings = {
      {"defaults", DeflateOptions()},
      {"picture hints and blocks", PictureOptions(321)},
      {"no rounds, short chains, small blocks",
       [] {
         DeflateOptions o;
         o.Rounds = 0, o.MaxChain = 4, o.NiceLength = 16, o.SplitBytes = 1000;
         o.Hints = {1, 32768, 40000, 0};
         return o;
       }()},
      {"small pieces",
       [] {
         DeflateOptions o = PictureOptions(321);
         o.ChunkBytes = 40000;
         return o;
       }()},
      {"block rounds over small cuts",
       [] {
         DeflateOptions o = PictureOptions(321);
         o.SplitBytes = 321 * 2, o.BlockRounds = 4, o.Rounds = 2;
         return o;
       }()},
      {"no block rounds, short nice length",
       [] {
         DeflateOptions o = PictureOptions(321);
         o.BlockRounds = 0, o.NiceLength = 8;
         return o;
       }()},
      {"pieces asked beyond the most",
       [] {
         DeflateOptions o = PictureOptions(321);
         o.ChunkBytes = size_t{1} << 24;
         return o;
       }()},
  };
  for (const StreamCase& c : StreamCases()) {
    for (const auto& [setting, options] : settings) {
      SCOPED_TRACE(c.Name + ", " + setting);
      const std::vector<uint8_t> stream = CheckedStream(c.Data, options);
      if (c.MostBytes > 0) {
        EXPECT_LE(stream.size(), c.MostBytes);
      }
      EXPECT_LE(stream.size(), StoredSize(c.Data.size(), options.ChunkBytes));
    }
  }
}

TEST(DeflateStreamTest, SmallerThanZlibsBestForRepeatedCells) {
  const std::vector<uint8_t> data = CellRows(40, 352);
  std::vector<uint8_t> ours;
  ZlibStream(data.data(), data.size(), PictureOptions(321), ours);
  EXPECT_TRUE(SecondInflaterAgrees(ours, data));
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> theirs(size);
  ASSERT_EQ(compress2(theirs.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  EXPECT_LT(ours.size(), size);
}

// Each block parsed again under its own costs: the pieces of unlike statistics take fewer bytes
// than under the costs of the whole, and more rounds never more.
TEST(DeflateStreamTest, BlockRoundsMakeUnlikePiecesSmaller) {
  const std::vector<uint8_t> data = MixedRows();
  std::vector<size_t> sizes;
  for (int rounds : {0, 1, 3}) {
    DeflateOptions options = PictureOptions(321);
    options.BlockRounds = rounds;
    sizes.push_back(CheckedStream(data, options).size());
  }
  EXPECT_LT(sizes[1], sizes[0]);
  EXPECT_LE(sizes[2], sizes[1]);
}

TEST(DeflateStreamTest, SameBytesEveryTime) {
  const std::vector<uint8_t> data = CellRows(30, 200);
  std::vector<uint8_t> first, second;
  ZlibStream(data.data(), data.size(), PictureOptions(241), first);
  ZlibStream(data.data(), data.size(), PictureOptions(241), second);
  EXPECT_TRUE(first == second);
}

TEST(DeflateStreamTest, EdgesOfStoredBlocksWindowAndPieces) {
  struct Case {
    std::string Name;
    std::vector<uint8_t> Data;
    size_t ChunkBytes;
  };
  const size_t kChunk = 50000;
  const std::vector<Case> cases = {
      // One stored piece holds 65535 bytes: one less, exactly, one more, two exactly.
      {"65534 random", RandomBytes(65534, 3), size_t{1} << 20},
      {"65535 random", RandomBytes(65535, 4), size_t{1} << 20},
      {"65536 random", RandomBytes(65536, 5), size_t{1} << 20},
      {"131070 random", RandomBytes(131070, 6), size_t{1} << 20},
      // The farthest distance, 32768, and one past it, within a piece and across pieces.
      {"period 32768", Repeated(32768, 70000), size_t{1} << 20},
      {"period 32768 across pieces", Repeated(32768, 120000), kChunk},
      {"period 32769 across pieces", Repeated(32769, 120000), kChunk},
      // Inputs of one piece, one byte more, and whole pieces; a run across pieces.
      {"one piece", Repeated(100, kChunk), kChunk},
      {"one piece and a byte", Repeated(100, kChunk + 1), kChunk},
      {"three pieces", CellRows(40, 400), 13000},
      {"a run across pieces", std::vector<uint8_t>(3 * kChunk + 7, 9), kChunk},
      {"random across pieces", RandomBytes(3 * kChunk, 8), kChunk},
      {"pieces of one byte", RandomBytes(300, 9), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DeflateOptions options = PictureOptions(321);
    options.ChunkBytes = c.ChunkBytes;
    const std::vector<uint8_t> stream = CheckedStream(c.Data, options);
    EXPECT_LE(stream.size(), StoredSize(c.Data.size(), c.ChunkBytes));
  }
}

TEST(DeflateStreamTest, NeverLongerThanStoredBlocks) {
  // Incompressible inputs of every short length take at most the stored blocks' bytes.
  for (size_t size = 0; size <= 600; ++size) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> data = RandomBytes(size, static_cast<uint32_t>(size * 31 + 1));
    EXPECT_LE(CheckedStream(data, DeflateOptions()).size(), StoredSize(size));
  }
}

TEST(DeflateStreamTest, SameBytesHoweverTheInputIsHandedOver) {
  const std::vector<uint8_t> data = CellRows(40, 300);
  DeflateOptions options = PictureOptions(321);
  options.ChunkBytes = 20000;
  std::vector<uint8_t> whole;
  ZlibStream(data.data(), data.size(), options, whole);
  for (size_t piece : {size_t{1}, size_t{321}, size_t{19999}, size_t{20001}}) {
    std::vector<uint8_t> stream;
    DeflateEncoder encoder(options, true, stream);
    for (size_t at = 0; at < data.size(); at += piece) {
      encoder.Write(data.data() + at, std::min(piece, data.size() - at));
    }
    encoder.Finish();
    EXPECT_TRUE(stream == whole) << piece;
  }
  // The bare blocks are the zlib stream without its header and check value.
  std::vector<uint8_t> blocks;
  DeflateBlocks(data.data(), data.size(), options, blocks);
  EXPECT_TRUE(std::vector<uint8_t>(whole.begin() + 2, whole.end() - 4) == blocks);
}

// The Kraft sum of lengths in units of 2^-limit: 2^limit for a complete code.
uint64_t KraftSum(const std::vector<uint8_t>& lengths, int limit) {
  uint64_t sum = 0;
  for (uint8_t length : lengths) {
    if (length > 0) sum += uint64_t{1} << (limit - length);
  }
  return sum;
}

TEST(DeflateStreamTest, CodeLengthsKeepTheirLimitAndFormCompleteCodes) {
  std::vector<uint32_t> fibonacci(40);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<uint32_t> powers(30);
  for (size_t i = 0; i < powers.size(); ++i) powers[i] = uint32_t{1} << i;
  std::vector<uint32_t> with_gaps(286, 0);
  for (size_t i = 0; i < with_gaps.size(); i += 3) with_gaps[i] = static_cast<uint32_t>(i * i + 1);
  struct Case {
    std::string Name;
    std::vector<uint32_t> Counts;
    int Limit;
  };
  const std::vector<Case> cases = {
      {"Fibonacci, 15 bits", fibonacci, 15},
      {"Fibonacci, 7 bits", std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
      {"powers of two, 15 bits", powers, 15},
      {"with gaps, 15 bits", with_gaps, 15},
      {"two symbols", {0, 5, 0, 9}, 15},
      {"equal counts, 7 bits", std::vector<uint32_t>(19, 3), 7},
      {"all 2^limit symbols", std::vector<uint32_t>(128, 1), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> lengths = LimitedCodeLengths(c.Counts, c.Limit);
    ASSERT_EQ(lengths.size(), c.Counts.size());
    int longest = 0;
    for (size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_EQ(lengths[s] > 0, c.Counts[s] > 0) << "symbol " << s;
      longest = std::max<int>(longest, lengths[s]);
    }
    EXPECT_LE(longest, c.Limit);
    EXPECT_EQ(KraftSum(lengths, c.Limit), uint64_t{1} << c.Limit);
  }
  // Unlimited, the Fibonacci counts would need 38 bits: limited, the rarest symbols take the
  // limit and the most frequent stays short.
  const std::vector<uint8_t> lengths = LimitedCodeLengths(fibonacci, 15);
  EXPECT_EQ(lengths[0], 15);
  EXPECT_LE(lengths[39], 2);
}

TEST(DeflateStreamTest, CodeLengthsOfOneSymbolAndOfNone) {
  EXPECT_EQ(LimitedCodeLengths({0, 0, 7, 0}, 15), (std::vector<uint8_t>{0, 0, 1, 0}));
  EXPECT_EQ(LimitedCodeLengths({0, 0, 0}, 15), (std::vector<uint8_t>{0, 0, 0}));
  // Without a limit that binds, the lengths are Huffman's.
  EXPECT_EQ(LimitedCodeLengths({1, 1, 2, 4}, 15), (std::vector<uint8_t>{3, 3, 2, 1}));
}

}  // namespace
}  // namespace cavalith
