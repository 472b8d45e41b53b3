// Game properties: the block of the [game] section that names and sizes the whole game.
#ifndef CAVALITH_CAVEFILE_GAME_PROPERTIES_H_
#define CAVALITH_CAVEFILE_GAME_PROPERTIES_H_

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

extern GameInfoRecord GameInfo;

// Reads the game block from the open cave file up to and including its empty line.
// Information 13 at every name line; errors 3 and 15.
void ReadGameProperties();

// Puts GameInfo back to its program-start state.
void ResetGameInfo();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_GAME_PROPERTIES_H_
