// Shared set-up of the fuzz targets: every input runs as one stage of a fresh run, in a scratch
// working directory of the process, with the console kept in memory and an ended standard input.
#ifndef CAVALITH_FUZZ_FUZZ_SUPPORT_H_
#define CAVALITH_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/messages.h"
#include "driver/run_sequence.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith_fuzz {

// A picture larger than this is not drawn to memory: the size of a picture comes from
// BorderWidth alone, and a frame of a few thousand pixels makes pictures of gigabytes.
inline constexpr int64_t kMaxDrawnPicture = int64_t{8} << 20;

// Stops the target at once: libFuzzer reports it as a crash and keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "cavalith fuzz check failed: %s\n", what);
  abort();
}

// Moves into a scratch working directory of this process, once: a new folder below TMPDIR (or
// /tmp), so that the files of the inputs never land next to the corpus.
inline void EnterScratchDir() {
  static const bool entered = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/cavalith_fuzz_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr && chdir(pattern.c_str()) == 0;
  }();
  if (!entered) Fail("no scratch directory");
}

// The console of the run, kept in memory.
inline std::string& Console() {
  static std::string console;
  return console;
}

// Puts the program back to its start and sends the console into memory, with no input (so the
// wait of the fatal path returns at once).
inline void BeginRun() {
  EnterScratchDir();
  cavalith::ResetProgramState();
  Console().clear();
  cavalith::SetConsoleForTest(&Console(), "");
}

// Puts the program back to its start once the input is done, so nothing of it stays behind.
inline void EndRun() { cavalith::ResetProgramState(); }

// Writes the input as a file of the scratch directory.
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) Fail("cannot write the input file");
  if (size > 0 && std::fwrite(data, 1, size, f) != size) Fail("cannot write the input file");
  if (std::fclose(f) != 0) Fail("cannot write the input file");
}

// Runs one stage; the fatal path is a normal end of the run. Returns true when the stage ran to
// its end, false when it ended through ReportError.
template <typename Stage>
bool RunStage(Stage stage) {
  try {
    stage();
  } catch (const cavalith::FatalError& e) {
    // Every error that ends a run has a text, and the console ends with it and the wait.
    if (cavalith::ErrorText(e.code).empty()) Fail("error code without a text");
    const std::string tail = "Error: " + std::string(cavalith::ErrorText(e.code)) +
                             "\nPress ENTER to exit.\n";
    const std::string& console = Console();
    if (console.size() < tail.size() ||
        console.compare(console.size() - tail.size(), tail.size(), tail) != 0) {
      Fail("the console does not end with the error");
    }
    return false;
  }
  return true;
}

// Item pictures that give every item its own pattern of all five slots, and, for one item, the
// characters outside "0".."4" that an item graphics file may hold.
inline void LoadTestItemGraphics() {
  for (int item = 0; item < cavalith::kItemCount; ++item) {
    std::string& picture = cavalith::ItemGraphics[item];
    picture.clear();
    for (int pixel = 0; pixel < cavalith::ItemPixels * cavalith::ItemPixels; ++pixel) {
      picture += static_cast<char>('0' + (pixel / 7 + item) % 5);
    }
  }
  cavalith::ItemGraphics[cavalith::RockfordDoll][17] = '9';
  cavalith::ItemGraphics[cavalith::RockfordDoll][18] = '\0';
}

// Draws one level of one cave into memory (when the picture is small enough to draw) and checks
// that the bytes are the whole picture file: the size of the layout, with its headers.
inline void DrawOneLevel(int32_t cave, int32_t level) {
  static cavalith::MemoryPictureSink sink;
  const cavalith::PictureLayout layout = cavalith::CurrentPictureLayout();
  if (!layout.Fits || layout.FileSize > kMaxDrawnPicture) return;
  sink.Bytes.clear();
  if (!cavalith::DrawCavePicture(cave, level, sink)) Fail("a picture that fits was not drawn");
  if (static_cast<int64_t>(sink.Bytes.size()) != layout.FileSize) Fail("picture size");
  if (sink.Bytes.compare(0, 2, "BM") != 0) Fail("picture signature");
}

}  // namespace cavalith_fuzz

#endif  // CAVALITH_FUZZ_FUZZ_SUPPORT_H_
