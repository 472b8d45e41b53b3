// Shared set-up of the fuzz targets: every input runs as one stage of a fresh run, with the
// input given to the stage's reader from memory, its messages gathered by a sink of the target
// and its files, if any, made in a scratch working directory of the process. A fault that the
// stage raises is an expected end of the input; it is checked as the run would report it.
#ifndef CAVALITH_FUZZ_FUZZ_SUPPORT_H_
#define CAVALITH_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "base/console.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "driver/run_report.h"
#include "picture/bmp_file.h"
#include "picture/cave_pixels.h"
#include "picture/picture_sink.h"
#include "report/fault.h"
#include "report/message_codes.h"
#include "report/message_sink.h"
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

// The sink of one input's stages: notes which warning codes were met (their texts are looked at
// once, at the end, not per warning: some inputs give many thousands) and keeps the progress
// text, which is short. Details are asked for as the settings say, as the run does.
class FuzzSink : public cavalith::MessageSink {
 public:
  void ReportWarning(cavalith::WarningCode code, const cavalith::MessagePlace&,
                     std::string_view) override {
    const int number = cavalith::Number(code);
    if (number < 0 || number >= 64) Fail("warning code outside 0..63");
    WarningCodes |= uint64_t{1} << number;
  }
  void ReportInfo(cavalith::InfoCode, std::string_view) override {}
  void Progress(std::string_view text) override { ProgressText.append(text); }
  void LogLine(std::string_view) override {}
  bool WantsDetails() const override { return Details; }

  // Every warning code met has a text.
  void CheckWarnings() const {
    for (int number = 0; number < 64; ++number) {
      if ((WarningCodes >> number & 1) != 0 &&
          cavalith::WarningText(static_cast<cavalith::WarningCode>(number)).empty()) {
        Fail("warning code without a text");
      }
    }
  }

  bool Details = false;
  uint64_t WarningCodes = 0;  // bit n: warning n was met
  std::string ProgressText;
};

// The cave reader of a target that sets its caves up by hand, with the settings it reads and
// the sink it reports to, one for every input: InitCave sets the record of a cave up anew and
// the target stores every cell it draws, while a new reader per input, with a new game of a
// megabyte, would cost more than the input (under AddressSanitizer each new game is a fresh
// mapping of the system's). Each input gives the settings and the sink their values anew.
struct CaveFixture {
  cavalith::SettingsRecord settings;
  FuzzSink sink;
  cavalith::CaveFileReader reader{settings, sink};

  // The fixture, its settings the defaults and its sink empty.
  static CaveFixture& Fresh() {
    static CaveFixture fixture;
    fixture.settings = cavalith::SettingsRecord();
    fixture.sink = FuzzSink();
    return fixture;
  }
};

// True when text ends with tail.
inline bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Checks a fault as the run reports it: every error that ends a run has a text, and the report
// on the console is the error, then, when details show (the fault's own choice, else the
// setting), one detail line that is not empty, then the wait.
inline void CheckFault(const cavalith::Fault& fault, bool details_setting) {
  const std::string_view text = cavalith::ErrorText(fault.Code);
  if (text.empty()) Fail("error code without a text");
  cavalith::BufferConsole console;  // no input: the wait returns at once
  cavalith::RunReport report(console);
  report.SetDetails(details_setting);
  report.ReportError(fault);
  constexpr std::string_view kWait = "Press ENTER to exit.\n";
  std::string_view shown = console.Text;
  if (!EndsWith(shown, kWait)) Fail("the report does not end with the wait");
  shown.remove_suffix(kWait.size());
  if (fault.Details.value_or(details_setting)) {
    const size_t detail = shown.rfind('\n', shown.size() - 2);
    if (detail == std::string_view::npos || detail + 2 == shown.size()) {
      Fail("no detail line after the error");
    }
    shown.remove_suffix(shown.size() - detail - 1);
  }
  if (shown != "Error: " + std::string(text) + "\n") Fail("the report is not the error");
}

// Runs one stage; a raised fault is a normal end of the run. Returns true when the stage ran to
// its end, false when it raised a fault.
template <typename Stage>
bool RunStage(const FuzzSink& sink, Stage stage) {
  try {
    stage();
  } catch (const cavalith::Fault& fault) {
    sink.CheckWarnings();
    CheckFault(fault, sink.Details);
    return false;
  }
  sink.CheckWarnings();
  return true;
}

// Reads the input as the cave file "game.bd" with settings, its messages to sink (a raised
// fault checked as RunStage does); the game when the read ran to its end, else null. The game of
// the input before is read into again: a new one, a megabyte, would cost more than the input
// (under AddressSanitizer each is a fresh mapping of the system's). Hand the game back with
// KeepGame once done with it.
inline std::unique_ptr<cavalith::Game>& KeptGame() {
  static std::unique_ptr<cavalith::Game> kept;
  return kept;
}
inline void KeepGame(std::unique_ptr<cavalith::Game> game) {
  if (game != nullptr) KeptGame() = std::move(game);
}
inline std::unique_ptr<cavalith::Game> ReadInputGame(const uint8_t* data, size_t size,
                                                     const cavalith::SettingsRecord& settings,
                                                     FuzzSink& sink) {
  cavalith::CaveFileReader reader(settings, sink, std::move(KeptGame()));
  std::unique_ptr<cavalith::Game> game;
  const bool read = RunStage(sink, [&] {
    game = reader.ReadCaveText(std::string(reinterpret_cast<const char*>(data), size), "game.bd");
  });
  if (!read) KeepGame(reader.TakeGame());
  return game;
}

// Checks what a complete read of the cave file leaves for the later stages: a game name, counts
// within the table, at least one cave, item codes in every cell of every kept cave, and the
// progress line naming each cave kept in turn. Not instrumented for coverage: its loop over
// every cell would otherwise cost more than most inputs.
[[gnu::noinline]] __attribute__((no_sanitize("coverage"))) inline void CheckCaveTable(
    const cavalith::Game& game, const FuzzSink& sink) {
  using namespace cavalith;
  if (game.GameInfo.GameName.empty()) Fail("a game without a name was read");
  if (game.GameInfo.Levels > MaxLevels || game.GameInfo.Caves > MaxCaves) {
    Fail("counts past the table");
  }
  if (game.CavesRead < 1 || game.CavesRead > MaxCaves) Fail("CavesRead outside 1..60");
  // A cell outside 0..15 would mean a reader stored something that is no item. The codes are
  // joined bit by bit rather than compared one by one, which keeps the check cheap: any code
  // outside 0..15 (a negative one too) sets a bit above the lowest four.
  static_assert(kItemCount == 16);
  uint32_t joined = 0;
  const int32_t* cells = &game.CaveCells[0][0][0][0];
  const size_t count =
      static_cast<size_t>(game.CavesRead) * sizeof(game.CaveCells[0]) / sizeof(int32_t);
  for (size_t i = 0; i < count; ++i) joined |= static_cast<uint32_t>(cells[i]);
  if (joined >= kItemCount) Fail("cell is no item");
  // The progress holds the number of every cave kept, in order, and nothing of the caves after
  // the 60th, which are read but not kept.
  std::string progress = "Processing BDCFF caves ";
  for (int32_t cave = 1; cave <= game.CavesRead; ++cave) progress += " " + std::to_string(cave);
  if (sink.ProgressText != progress + ".\n") Fail("the progress line");
}

// Item pictures that give every item its own pattern of all five slots, and, for one item, the
// characters outside "0".."4" that an item graphics file may hold.
inline cavalith::ItemGraphicsTable TestItemGraphics() {
  cavalith::ItemGraphicsTable graphics;
  for (int item = 0; item < cavalith::kItemCount; ++item) {
    std::string& picture = graphics[item];
    for (int pixel = 0; pixel < cavalith::ItemPixels * cavalith::ItemPixels; ++pixel) {
      picture += static_cast<char>('0' + (pixel / 7 + item) % 5);
    }
  }
  graphics[cavalith::RockfordDoll][17] = '9';
  graphics[cavalith::RockfordDoll][18] = '\0';
  return graphics;
}

// Draws one level of one cave into memory (when the picture is small enough to draw) and checks
// that the bytes are the whole picture file: the size of the layout, with its headers. One
// drawer for every input, as a run keeps one for all its pictures.
inline void DrawOneLevel(const cavalith::PictureSources& sources, int32_t cave, int32_t level) {
  static cavalith::BmpDrawer drawer;
  static cavalith::MemoryPictureSink sink;
  static cavalith::CaveItemRows rows;
  const cavalith::PictureLayout layout = cavalith::PictureLayoutOf(sources.settings);
  if (!layout.Fits || layout.FileSize > kMaxDrawnPicture) return;
  sink.Bytes.clear();
  cavalith::PrepareCaveItemRows(sources.game.CaveTable[cave], sources.graphics,
                                sources.settings.ColorModificationMode, rows);
  if (!drawer.DrawBmp(sources.game.CaveCells[cave][level], rows, layout,
                      sources.settings.BorderWidth, sink)) {
    Fail("a picture that fits was not drawn");
  }
  if (static_cast<int64_t>(sink.Bytes.size()) != layout.FileSize) Fail("picture size");
  if (sink.Bytes.compare(0, 2, "BM") != 0) Fail("picture signature");
}

}  // namespace cavalith_fuzz

#endif  // CAVALITH_FUZZ_FUZZ_SUPPORT_H_
