// Fuzz target: any bytes as the cave file, read whole into the game properties and the cave
// table, with no pictures drawn: every input costs the reader alone, so this target reaches far
// more inputs than the drawing one. Checks what the later stages rely on.
#include <cstdint>
#include <memory>
#include <string>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "fuzz/fuzz_support.h"
#include "settings/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::EnterScratchDir();
  const SettingsRecord settings;
  cavalith_fuzz::FuzzSink sink;
  // The game of the input before is read into again: a new one, a megabyte, would cost more than
  // the input (under AddressSanitizer each is a fresh mapping of the system's).
  static std::unique_ptr<Game> kept;
  CaveFileReader reader(settings, sink, std::move(kept));
  std::unique_ptr<Game> game;
  if (cavalith_fuzz::RunStage(sink, [&] {
        game =
            reader.ReadCaveText(std::string(reinterpret_cast<const char*>(data), size), "game.bd");
      })) {
    cavalith_fuzz::CheckCaveTable(*game, sink);
  }
  kept = game != nullptr ? std::move(game) : reader.TakeGame();
  return 0;
}
