// Fuzz target: the deflate encoder. The first eight bytes choose the options (rounds, search
// depth, match length taken as found, block cuts, the piece the input is taken in, two hints,
// and where the input is handed over in two parts); the rest is the input. The stream must
// inflate (zlib) to the input exactly, with no byte after it, so every match lies within the
// window and the data; it may not be longer than the input in stored blocks; and it must be the
// same bytes however the input is handed over (for every fourth input).
//
// Each input is kept cheap, so that a minute of fuzzing tries tens of thousands: the options
// that cost most (a third round, deep searches, block cuts, small pieces, each of which
// searches the bytes before it again) are taken as they come only for a short input; for a
// longer one they are bounded. Inputs are at most 4 KB (fuzz/run.sh); the stored blocks' limit
// of 65535 bytes and the whole window are the unit tests' (tests/codec).
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "codec/deflate_stream.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_deflate: %s\n", what);
  std::abort();
}

// The input back from the stream by zlib; fails unless it is the whole stream.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  z_stream zlib{};
  if (inflateInit(&zlib) != Z_OK) Fail("inflateInit");
  zlib.next_in = const_cast<Bytef*>(stream.data());
  zlib.avail_in = static_cast<uInt>(stream.size());
  zlib.next_out = out.data();
  zlib.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&zlib, Z_FINISH);
  const bool whole = zlib.avail_in == 0;
  out.resize(zlib.total_out);
  inflateEnd(&zlib);
  if (result != Z_STREAM_END) Fail("the stream does not inflate");
  if (!whole) Fail("bytes after the stream");
  return out;
}

// Blocks of this size or more (the encoder's search tables, a few hundred kilobytes, made afresh
// by every encoder) are kept when freed and given to the next request of the same size: taken
// from the system each time, as AddressSanitizer does with such blocks, their fresh pages cost
// more than most inputs. A block is only ever reused at its own size, so every overrun of it is
// still caught; only a use after it is freed goes unseen, for these blocks alone.
constexpr size_t kKeptBlockBytes = 64 * 1024;
constexpr size_t kKeptBlocks = 16;
struct KeptBlock {
  size_t size = 0;
  void* block = nullptr;
};
KeptBlock kept_blocks[kKeptBlocks];  // the target runs on one thread

void* TakeBlock(size_t size) {
  if (size >= kKeptBlockBytes) {
    for (KeptBlock& kept : kept_blocks) {
      if (kept.block != nullptr && kept.size == size) {
        void* block = kept.block;
        kept.block = nullptr;
        return block;
      }
    }
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void GiveBack(void* block) noexcept {
  if (block == nullptr) return;
  const size_t size = malloc_usable_size(block);
  if (size >= kKeptBlockBytes) {
    for (KeptBlock& kept : kept_blocks) {
      if (kept.block == nullptr) {
        kept = {size, block};
        return;
      }
    }
  }
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return TakeBlock(size); }
void* operator new[](size_t size) { return TakeBlock(size); }
void operator delete(void* block) noexcept { GiveBack(block); }
void operator delete[](void* block) noexcept { GiveBack(block); }
void operator delete(void* block, size_t) noexcept { GiveBack(block); }
void operator delete[](void* block, size_t) noexcept { GiveBack(block); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return TakeBlock(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { GiveBack(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { GiveBack(block); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t* input = data + 8;
  const size_t bytes = size - 8;
  // Up to this many bytes the rounds and the search depth are taken as they come.
  constexpr size_t kShortInput = 512;
  const bool short_input = bytes <= kShortInput;
  cavalith::DeflateOptions options;
  options.Rounds = data[0] % (short_input ? 3 : 2);
  options.MaxChain = 1 + data[1] % (short_input ? 64 : 8);
  options.NiceLength = 3 + data[2];
  // Each place where a block may be cut costs about a parse of the input, and so does each
  // piece: a quarter of the inputs are cut, at most 1024 / bytes times (8 for 128 bytes), and
  // a quarter taken in pieces, at most 4096 / bytes of them.
  const size_t length = std::max<size_t>(bytes, 1);
  const size_t most_cuts = std::max<size_t>(1, 1024 / length);
  const size_t most_pieces = std::max<size_t>(2, 4096 / length);
  options.SplitBytes = data[3] % 4 != 1 ? 0 : std::max(size_t{data[3]} * 8, length / most_cuts);
  options.ChunkBytes = data[4] % 4 != 1
                           ? size_t{1} << 20
                           : std::max(1 + size_t{data[4]} * 97, length / most_pieces + 1);
  options.Hints = {1 + data[5] % 64, 1 + data[6] * 128};
  const size_t split = bytes * data[7] / 255;

  std::vector<uint8_t> whole, parts;
  cavalith::DeflateEncoder encoder(options, true, parts);
  encoder.Write(input, split);
  encoder.Write(input + split, bytes - split);
  encoder.Finish();
  // Each encoder fills its search tables afresh, which costs more than most inputs: the stream
  // of the input handed over whole is made for every fourth input.
  if (data[7] % 4 == 0) {
    cavalith::ZlibStream(input, bytes, options, whole);
    if (parts != whole) Fail("other bytes when the input is handed over in two parts");
  } else {
    whole = std::move(parts);
  }

  if (Inflate(whole, bytes) != std::vector<uint8_t>(input, input + bytes)) {
    Fail("the stream inflates to other bytes");
  }
  // Stored blocks: 5 bytes for each 65535 bytes and for each piece the input is taken in.
  const size_t pieces = bytes == 0 ? 1 : (bytes + 65534) / 65535;
  // The encoder takes the input in pieces of a whole number of block cuts where it cuts blocks.
  size_t chunk = options.ChunkBytes;
  if (options.SplitBytes > 0 && options.SplitBytes < chunk) {
    chunk = chunk / options.SplitBytes * options.SplitBytes;
  }
  const size_t chunks = bytes == 0 ? 1 : (bytes + chunk - 1) / chunk;
  if (whole.size() > 2 + 5 * pieces + 5 * (chunks - 1) + bytes + 4) {
    Fail("longer than the input in stored blocks");
  }
  return 0;
}
