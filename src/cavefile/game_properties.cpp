// Game properties: the block of the [game] section that names and sizes the whole game.
#include <string_view>
#include <utility>

#include "base/field_scanning.h"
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
// than copied, so a long Remark costs its length once: line is then left empty. True when the
// line named the game.
bool HandleGameLine(std::string& line, GameInfoRecord& g) {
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
      return k.text == &g.GameName;
    }
    int32_t position = 0;
    const int32_t number = ReadNumberRest(line, position);
    // The per-level and per-cave stores end at the table's limits.
    *k.count = number > k.limit ? k.limit : number;
    return false;  // no line starts with two keys
  }
  return false;
}

}  // namespace

void CaveFileReader::ReadGameProperties() {
  GameInfoRecord& g = game_->GameInfo;
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    // An empty line ends the block. Neither it nor a cave tag holds a key, so the key's value can
    // be taken out of the line after these are known.
    if (line.empty()) break;
    const bool cave_tag = IsTag(line, kCaveTag);
    if (HandleGameLine(line, g)) sink_.ReportInfo(InfoCode::kGameName, g.GameName);
    if (file_.AtEnd()) RaiseHere(ErrorCode::kNoEmptyLine, kEndOfFile);
    if (cave_tag) RaiseHere(ErrorCode::kNoEmptyLine, Quoted(line) + " before an empty line");
  }
  if (g.GameName.empty()) {
    RaiseHere(ErrorCode::kNoGameName, "no \"Name=\" line in the game block");
  }
}

}  // namespace cavalith
