// Game properties: the block of the [game] section that names and sizes the whole game.
#ifndef CAVALITH_CAVEFILE_GAME_PROPERTIES_H_
#define CAVALITH_CAVEFILE_GAME_PROPERTIES_H_

#include <cstdint>
#include <string>

#include "cavefile/game_info.h"

namespace cavalith {

// Reads the game block from the open cave file up to and including its empty line.
// Information 13 at every name line; errors 3 and 15.
void ReadGameProperties();

// Puts GameInfo back to its program-start state.
void ResetGameInfo();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_GAME_PROPERTIES_H_
