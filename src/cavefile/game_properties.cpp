// Game properties.
#include "cavefile/game_properties.h"

#include <string_view>
#include <utility>

#include "base/field_scanning.h"
#include "base/messages.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"

namespace cavalith {

namespace {

// One key of the game block in its two spellings, with the field it fills: a text field, or a
// count held to at most its limit.
struct GameKey {
  std::string_view key;
  std::string_view lower;
  std::string* text;
  int32_t* count;
  int32_t limit;
};

// Stores the value of the key that begins line. A text value is taken out of the line rather
// than copied, so a long Remark costs its length once: line is then left empty.
void HandleGameLine(std::string& line) {
  GameInfoRecord& g = GameInfo;
  const GameKey keys[] = {
      {"Name=", "name=", &g.GameName, nullptr, 0},
      {"Date=", "date=", &g.Date, nullptr, 0},
      {"Author=", "author=", &g.Author, nullptr, 0},
      {"WWW=", "www=", &g.WWW, nullptr, 0},
      {"Charset=", "charset=", &g.GraphicsSet, nullptr, 0},
      {"Fontset=", "fontset=", &g.CharacterSet, nullptr, 0},
      {"Remark=", "remark=", &g.GameRemark, nullptr, 0},
      {"Description=", "description=", &g.GameDescription, nullptr, 0},
      {"Levels=", "levels=", nullptr, &g.Levels, MaxLevels},
      {"Caves=", "caves=", nullptr, &g.Caves, MaxCaves},
  };
  for (const GameKey& k : keys) {
    const size_t key_length = KeyLength(line, k.key, k.lower);
    if (key_length == 0) continue;
    line.erase(0, key_length);
    if (k.text != nullptr) {
      *k.text = std::move(line);
      line.clear();
      if (k.text == &g.GameName) ReportInfo(kInfoGameName);
    } else {
      int32_t position = 0;
      const int32_t number = ReadNumberRest(line, position);
      // The per-level and per-cave stores end at the table's limits.
      *k.count = number > k.limit ? k.limit : number;
    }
    return;  // no line starts with two keys
  }
}

}  // namespace

void ReadGameProperties() {
  std::string line;
  for (;;) {
    CaveFile.ReadLine(line);
    // An empty line ends the block. Neither it nor a cave tag holds a key, so the key's value can
    // be taken out of the line after these are known.
    if (line.empty()) break;
    const bool cave_tag = IsTag(line, kCaveTag);
    HandleGameLine(line);
    if (CaveFile.AtEnd()) ReportError(kErrorNoEmptyLine, kEndOfFile);
    if (cave_tag) ReportError(kErrorNoEmptyLine, Quoted(line) + " before an empty line");
  }
  if (GameInfo.GameName.empty())
    ReportError(kErrorNoGameName, "no \"Name=\" line in the game block");
}

void ResetGameInfo() { GameInfo = GameInfoRecord(); }

}  // namespace cavalith
