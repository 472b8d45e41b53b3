// Fuzz target: any bytes as the cave file, read whole into the game properties and the cave
// table, with no pictures drawn: every input costs the reader alone, so this target reaches far
// more inputs than the drawing one. Checks what the later stages rely on.
#include <algorithm>
#include <cstdint>

#include "cavefile/cave_file.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/run_sequence.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cavalith;
  cavalith_fuzz::BeginRun();
  cavalith_fuzz::FeedInput("game.bd", data, size);
  InputFileName = "game.bd";
  DeriveBaseName();
  if (cavalith_fuzz::RunStage([] { ReadCaveFile(); })) {
    cavalith_fuzz::CheckCaveTable();
  }
  cavalith_fuzz::EndRun();
  return 0;
}
