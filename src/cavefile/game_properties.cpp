// Game properties: the block of the [game] section that names and sizes the whole game.
#include <string_view>
#include <utility>

#include "base/field_scanning.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/reader_notices.h"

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

// The keys of the game block, with the fields they fill.
struct GameKeys {
  explicit GameKeys(GameInfoRecord& g)
      : keys{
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
        } {}
  GameKey keys[10];
  const GameKey* begin() const { return keys; }
  const GameKey* end() const { return keys + 10; }
};

// The key of the game block that begins line, with its length; null when none does.
const GameKey* MatchGameKey(const GameKeys& keys, const std::string& line, size_t& length) {
  for (const GameKey& k : keys) {
    length = KeyLength(line, k.key, k.lower);
    if (length > 0) return &k;  // no line starts with two keys
  }
  return nullptr;
}

// The notices of a game line whose key is k (null: none): a key written otherwise, a key given
// twice, a count that is no number or past its limit.
void NoticeGameLine(CaveFileReader& reader, const GameKey* k, const std::string& line,
                    size_t key_length, const GameKeys& keys, bool (&given)[10]) {
  if (k == nullptr) {
    const std::string_view near = NearKey(line, keys);
    if (!near.empty()) {
      reader.Notice(NoticeCode::kIgnoredKey,
                    Quoted(line) + " sets nothing: did you mean " + std::string(near) + "?");
    } else {
      reader.NoticePassedLine(line, CaveFileReader::LineSpot::kInGame);
    }
    return;
  }
  const size_t index = static_cast<size_t>(k - keys.begin());
  if (given[index]) {
    reader.Notice(NoticeCode::kDuplicateKey, std::string(k->key) +
                                                 " is given again in the game block: the "
                                                 "earlier value is overwritten");
  }
  given[index] = true;
  if (k->count == nullptr) return;
  const std::string_view value = std::string_view(line).substr(key_length);
  int32_t position = 0;
  const int32_t number = ReadNumberRest(std::string(value), position);
  const int32_t value_column = static_cast<int32_t>(key_length) + 1;
  // The whole value is one number, its blanks dropped.
  if (value.empty()) {
    reader.Notice(NoticeCode::kBadNumber, std::string(k->key) + " is empty and reads as 0", 0,
                  value_column);
  } else {
    // Blanks around the number change nothing; inside it, they are dropped.
    const size_t first = value.find_first_not_of(' ');
    const size_t last = value.find_last_not_of(' ');
    const size_t inner_blank =
        first == std::string_view::npos ? std::string_view::npos : value.find(' ', first);
    const bool run_together = inner_blank != std::string_view::npos && inner_blank < last;
    size_t bad = std::string_view::npos;
    for (size_t p = 0; p < value.size(); ++p) {
      const char ch = value[p];
      if (ch == ' ' || (ch >= '0' && ch <= '9') || (ch == '-' && p == first)) continue;
      bad = p;
      break;
    }
    if (bad != std::string_view::npos || run_together) {
      reader.Notice(
          NoticeCode::kBadNumber,
          std::string(k->key) + " " + Quoted(value) + " is read as " + std::to_string(number) +
              (bad == std::string_view::npos
                   ? ": its blanks are dropped and its digits run together"
                   : ": its blanks are dropped, and each other character that is no "
                     "digit counts as the digit 0"),
          0,
          value_column + static_cast<int32_t>(bad != std::string_view::npos ? bad : inner_blank));
    }
  }
  if (number > k->limit) {
    reader.Notice(NoticeCode::kOutOfRange,
                  std::string(k->key) + std::to_string(number) + " is above " +
                      std::to_string(k->limit) + ": it is held to " + std::to_string(k->limit),
                  0, value_column);
  }
  if (k->count == &reader.game().GameInfo.Caves) {
    reader.marks().CavesLine = reader.file().LineNumber();
    reader.marks().CavesValue = number;
  }
}

// Stores the value of the key k that begins line. A text value is taken out of the line rather
// than copied, so a long Remark costs its length once: line is then left empty.
void StoreGameValue(const GameKey& k, std::string& line, size_t key_length) {
  line.erase(0, key_length);
  if (k.text != nullptr) {
    *k.text = std::move(line);
    line.clear();
    return;
  }
  int32_t position = 0;
  const int32_t number = ReadNumberRest(line, position);
  // The per-level and per-cave stores end at the table's limits.
  *k.count = number > k.limit ? k.limit : number;
}

}  // namespace

std::string_view GameKeyWrittenOtherwise(const std::string& line) {
  GameInfoRecord unused;
  return NearKey(line, GameKeys(unused));
}

std::string_view GameKeyOf(const std::string& line) {
  GameInfoRecord unused;
  for (const GameKey& k : GameKeys(unused)) {
    if (KeyLength(line, k.key, k.lower) > 0) return k.key;
  }
  return {};
}

void CaveFileReader::ReadGameProperties() {
  GameInfoRecord& g = game_->GameInfo;
  const GameKeys keys(g);
  bool given[10] = {};
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    // An empty line ends the block. Neither it nor a cave tag holds a key, so the key's value can
    // be taken out of the line after these are known.
    if (line.empty()) break;
    const bool cave_tag = IsTag(line, kCaveTag);
    size_t key_length = 0;
    const GameKey* k = MatchGameKey(keys, line, key_length);
    if (notices_) NoticeGameLine(*this, k, line, key_length, keys, given);
    if (k != nullptr) {
      StoreGameValue(*k, line, key_length);
      if (k->text == &g.GameName) sink_.ReportInfo(InfoCode::kGameName, g.GameName);
    }
    if (file_.AtEnd()) RaiseHere(ErrorCode::kNoEmptyLine, kEndOfFile);
    if (cave_tag) RaiseHere(ErrorCode::kNoEmptyLine, Quoted(line) + " before an empty line");
  }
  if (g.GameName.empty()) {
    RaiseHere(ErrorCode::kNoGameName, "no \"Name=\" line in the game block");
  }
}

}  // namespace cavalith
