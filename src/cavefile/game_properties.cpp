// Game properties.
#include "cavefile/game_properties.h"

namespace cavalith {

GameInfoRecord GameInfo;

void ReadGameProperties() {}

void ResetGameInfo() { GameInfo = GameInfoRecord(); }

}  // namespace cavalith
