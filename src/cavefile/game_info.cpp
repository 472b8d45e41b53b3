// The game's record.
#include "cavefile/game_info.h"

namespace cavalith {

GameInfoRecord GameInfo;

}  // namespace cavalith
