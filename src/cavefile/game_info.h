// The game's record: what the [game] section of the cave file says of the whole game.
#ifndef CAVALITH_CAVEFILE_GAME_INFO_H_
#define CAVALITH_CAVEFILE_GAME_INFO_H_

#include <cstdint>
#include <string>

namespace cavalith {

struct GameInfoRecord {
  std::string GameName;         // "Name="
  std::string Date;             // "Date="
  std::string Author;           // "Author="
  std::string WWW;              // "WWW="
  std::string GraphicsSet;      // "Charset="
  std::string CharacterSet;     // "Fontset="
  std::string GameRemark;       // "Remark="
  std::string GameDescription;  // "Description="
  int32_t Levels = 0;           // "Levels=", held to at most MaxLevels
  int32_t Caves = 0;            // "Caves=", held to at most MaxCaves
};

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_GAME_INFO_H_
