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
  std::unique_ptr<Game> game = cavalith_fuzz::ReadInputGame(data, size, settings, sink);
  if (game != nullptr) cavalith_fuzz::CheckCaveTable(*game, sink);
  cavalith_fuzz::KeepGame(std::move(game));
  return 0;
}
