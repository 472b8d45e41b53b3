// Shared set-up of the fuzz targets: every input runs as one stage of a fresh run, in a scratch
// working directory of the process, with the input and the console kept in memory and an ended
// standard input.
#ifndef CAVALITH_FUZZ_FUZZ_SUPPORT_H_
#define CAVALITH_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "base/text_files.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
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
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/cavalith_fuzz_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr && chdir(pattern.c_str()) == 0;
  }();
  if (!entered) Fail("no scratch directory");
}

// The console of the run, kept in memory.
inline std::string& Console() {
  static std::string console;
  return console;
}

// Starts a run from the program's start state and sends the console into memory, with no input
// (so the wait of the fatal path returns at once). The first input finds the program at its
// start; every later one finds it put back by EndRun, so the state is not reset twice per input.
inline void BeginRun() {
  EnterScratchDir();
  static const bool reset = (cavalith::ResetProgramState(), true);
  (void)reset;
  Console().clear();
  cavalith::SetConsoleForTest(&Console(), "");
}

// Puts the program back to its start once the input is done, so nothing of it stays behind.
inline void EndRun() { cavalith::ResetProgramState(); }

// Gives the input to the stage that reads name, from memory: no file is written per input.
inline void FeedInput(const std::string& name, const uint8_t* data, size_t size) {
  cavalith::SetInputTextForTest(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

// True when text ends with tail.
inline bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Runs one stage; the fatal path is a normal end of the run. Returns true when the stage ran to
// its end, false when it ended through ReportError.
template <typename Stage>
bool RunStage(Stage stage) {
  try {
    stage();
  } catch (const cavalith::FatalError& e) {
    // Every error that ends a run has a text, and the console ends with it and the wait; with
    // MessageDetails on, one detail line stands between the two.
    if (cavalith::ErrorText(e.code).empty()) Fail("error code without a text");
    constexpr std::string_view kWait = "Press ENTER to exit.\n";
    std::string_view console = Console();
    if (!EndsWith(console, kWait)) Fail("the console does not end with the wait");
    console.remove_suffix(kWait.size());
    if (cavalith::Settings.MessageDetails) {
      const size_t detail = console.rfind('\n', console.size() - 2);
      if (detail == std::string_view::npos || detail + 2 == console.size()) {
        Fail("no detail line after the error");
      }
      console.remove_suffix(console.size() - detail - 1);
    }
    if (!EndsWith(console, "Error: " + std::string(cavalith::ErrorText(e.code)) + "\n")) {
      Fail("the console does not end with the error");
    }
    return false;
  }
  return true;
}

// Checks what a complete read of the cave file leaves for the later stages: a game name, counts
// within the table, at least one cave, item codes in every cell of every kept cave, and the
// console's progress line ending with the number of caves kept. Not instrumented for coverage:
// its loop over every cell would otherwise cost more than most inputs.
[[gnu::noinline]] __attribute__((no_sanitize("coverage"))) inline void CheckCaveTable() {
  using namespace cavalith;
  if (GameInfo.GameName.empty()) Fail("a game without a name was read");
  if (GameInfo.Levels > MaxLevels || GameInfo.Caves > MaxCaves) Fail("counts past the table");
  if (CavesRead < 1 || CavesRead > MaxCaves) Fail("CavesRead outside 1..60");
  // A cell outside 0..15 would mean a reader stored something that is no item. The codes are
  // joined bit by bit rather than compared one by one, which keeps the check cheap: any code
  // outside 0..15 (a negative one too) sets a bit above the lowest four.
  static_assert(kItemCount == 16);
  uint32_t joined = 0;
  const int32_t* cells = &CaveCells[0][0][0][0];
  const size_t count = static_cast<size_t>(CavesRead) * sizeof(CaveCells[0]) / sizeof(int32_t);
  for (size_t i = 0; i < count; ++i) joined |= static_cast<uint32_t>(cells[i]);
  if (joined >= kItemCount) Fail("cell is no item");
  // Warnings of the caves may stand between the numbers, and the number of the last cave kept
  // ends the line, but for the warnings of caves after the 60th, which are read but not kept.
  const std::string last = " " + std::to_string(CavesRead);
  const std::string& console = Console();
  if (!EndsWith(console, ".\n") || (CavesRead < MaxCaves && !EndsWith(console, last + ".\n")) ||
      console.find(last) == std::string::npos) {
    Fail("the console does not end with the progress line");
  }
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
