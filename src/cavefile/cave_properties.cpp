// Cave properties: the block after a cave's "[cave]" line, up to its "[map]" or "[objects]".
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/field_scanning.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/reader_notices.h"
#include "settings/color_names.h"

namespace cavalith {

namespace {

enum class ValueKind {
  kText,         // the rest of the line
  kFirstNumber,  // the value up to its first blank
  kLevelList,    // one number per level
  kNumberPair,   // DiamondValue and BonusDiamondValue
  kWholeNumber,  // the whole value, blanks included
  kFlag,         // "true" or "True" sets it
  kColorList,
  kRandomFill,
};

struct CaveKey {
  std::string_view key;
  std::string_view lower;
  ValueKind kind;
  std::string* text = nullptr;
  int32_t* number = nullptr;  // the first of one per level for a level list
  int32_t* second = nullptr;  // the second number of a pair
  bool* flag = nullptr;
};

// The colour names of the cave's "Colors=" line.
struct ColorNames {
  std::string name[kColorSlots];
  int count = 0;  // names given, at most kColorSlots
};

void ReadColorList(CaveFileReader& reader, const std::string& value, CaveRecord& record,
                   ColorNames& names) {
  // A later "Colors=" line starts a new list rather than joining its names to the earlier ones.
  names = ColorNames();
  int32_t position = 0;
  const int32_t end = LineEnd(value);
  // Only the first five names count; the rest of the value is not looked at.
  while (position < end && names.count < kColorSlots) {
    names.name[names.count] = ReadWordToBlankOrEnd(value, position);
    ++names.count;
  }
  // Names kept, but neither converted nor used.
  if (reader.settings().AlwaysUseDefaultColors) return;
  const int n = names.count;
  MessagePlace place = reader.Place();
  // n names fill the last n slots; the 4 - n slots before the one left alone become black.
  for (int slot = 0; slot <= 3 - n; ++slot) record.ColorSet[slot] = kBlackColor;
  int32_t column = reader.value_column();  // where each name begins, for a check
  for (int k = 0; k < n; ++k) {
    if (reader.WantsNotices()) place.Column = column;  // a conversion names the line alone
    record.ColorSet[kColorSlots - n + k] = ColorFromName(names.name[k], reader.sink(), place);
    column += static_cast<int32_t>(names.name[k].size()) + 1;
  }
}

void ReadRandomFill(CaveFileReader& reader, const std::string& value) {
  CaveReadStateRecord& state = reader.state();
  int pairs = 0;
  int32_t position = 0;
  const int32_t end = LineEnd(value);
  while (position < end) {
    const int32_t column = reader.value_column() + position;
    const std::string word = reader.ReadWordBeforeBlank(value, position);
    const int32_t threshold = ReadNumberToBlankOrEnd(value, position);
    const ItemCode item = reader.ItemFromName(word, column);
    // Pairs past the table's ten entries are read and converted but not kept.
    if (pairs < kRandomFillEntries) {
      state.RandomFillTable[pairs].RandomFillItem = item;
      state.RandomFillTable[pairs].RandomFillThreshold = threshold;
      ++pairs;
    }
  }
  state.HasRandomFill = true;
}

void StoreValue(CaveFileReader& reader, const CaveKey& k, std::string value, CaveRecord& record,
                ColorNames& names) {
  int32_t position = 0;
  switch (k.kind) {
    case ValueKind::kText: *k.text = std::move(value); break;
    case ValueKind::kFirstNumber: *k.number = ReadNumberToBlankOrEnd(value, position); break;
    case ValueKind::kLevelList:
      for (int32_t level = 0; level < reader.Levels(); ++level) {
        k.number[level] = ReadNumberToBlankOrEnd(value, position);
      }
      break;
    case ValueKind::kNumberPair:
      *k.number = ReadNumberToBlankOrEnd(value, position);
      *k.second = position >= LineEnd(value) ? 0 : ReadNumberRest(value, position);
      break;
    case ValueKind::kWholeNumber: *k.number = ParseNumber(value); break;
    case ValueKind::kFlag: *k.flag = StartsWith(value, "true") || StartsWith(value, "True"); break;
    case ValueKind::kColorList: ReadColorList(reader, value, record, names); break;
    case ValueKind::kRandomFill: ReadRandomFill(reader, value); break;
  }
}

// The first fields of a value as the level lists read them: cut at every blank, a blank at the
// very end ending the last; at most most of them, with more telling whether others follow. A
// value of millions of blanks is millions of (empty) fields: only as many are looked at as a
// notice needs.
std::vector<std::string_view> Fields(std::string_view value, size_t most, bool& more) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < value.size()) {
    if (fields.size() == most) {
      more = true;
      return fields;
    }
    size_t blank = value.find(' ', start);
    if (blank == std::string_view::npos) blank = value.size();
    fields.push_back(value.substr(start, blank - start));
    start = blank + 1;
  }
  more = false;
  return fields;
}

// A count and what it counts, in the singular for one ("1 level", "2 levels").
std::string Count(int64_t count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The column (bytes from 1) of a field of the value, given where it begins in the value.
int32_t ColumnOf(const CaveFileReader& reader, std::string_view value, std::string_view field) {
  return reader.value_column() + static_cast<int32_t>(field.data() - value.data());
}

// The notice of a field that should be one number and is not, at the character that keeps it
// from being one.
void NoticeNumberField(CaveFileReader& reader, const std::string& key, std::string_view value,
                       std::string_view field) {
  const std::string fault = NumberFault(field);
  if (fault.empty()) return;
  const size_t bad = field.empty() ? 0 : FirstNonDigit(field);
  reader.Notice(NoticeCode::kBadNumber, key + " " + fault, 0,
                ColumnOf(reader, value, field) + static_cast<int32_t>(bad));
}

// The notices of the value of a key, as its kind reads it.
void NoticeValue(CaveFileReader& reader, const CaveKey& k, std::string_view value) {
  const std::string key(k.key);
  // Enough fields for every count a notice tells: the levels and one more, the colour slots and
  // one more, the random-fill pairs and one more.
  bool more = false;
  const std::vector<std::string_view> fields = Fields(value, 2 * kRandomFillEntries + 2, more);
  const size_t field_count = more ? fields.size() + 1 : fields.size();  // at least
  switch (k.kind) {
    case ValueKind::kFirstNumber: {
      // The value up to its first blank; the rest is not read.
      const std::string_view first = value.substr(0, value.find(' '));
      NoticeNumberField(reader, key, value, first);
      const size_t rest = value.find_first_not_of(' ', first.size());
      if (first.size() < value.size() && rest != std::string_view::npos) {
        reader.Notice(NoticeCode::kBadNumber,
                      key + " holds more than one value: only the first, " +
                          std::to_string(ParseNumber(std::string(first))) + ", is read",
                      0, reader.value_column() + static_cast<int32_t>(rest));
      }
      break;
    }
    case ValueKind::kWholeNumber: {
      // The whole value is one number, blanks and all.
      if (value.empty()) {
        reader.Notice(NoticeCode::kBadNumber, key + " is empty and reads as 0", 0,
                      reader.value_column());
      } else if (const size_t bad = FirstNonDigit(value); bad != std::string_view::npos) {
        reader.Notice(NoticeCode::kBadNumber,
                      key + " " + Quoted(value) + " is read as " +
                          std::to_string(ParseNumber(std::string(value))) +
                          ": the whole value is one number, in which each blank or other "
                          "character that is no digit counts as the digit 0",
                      0, reader.value_column() + static_cast<int32_t>(bad));
      }
      break;
    }
    case ValueKind::kNumberPair: {
      // The first number up to its blank; the second is all of the rest, its blanks dropped.
      const size_t blank = value.find(' ');
      const std::string_view first = value.substr(0, blank);
      NoticeNumberField(reader, key, value, first);
      if (blank == std::string_view::npos || blank + 1 >= value.size()) break;
      const std::string_view rest = value.substr(blank + 1);
      std::string squeezed;
      for (const char ch : rest) {
        if (ch != ' ') squeezed += ch;
      }
      const int32_t second = ParseNumber(squeezed);
      const std::string read_as = " is read as " + std::to_string(ParseNumber(std::string(first))) +
                                  " and " + std::to_string(second);
      const size_t bad_char = rest.find_first_not_of("0123456789 ", rest[0] == '-' ? 1 : 0);
      if (bad_char != std::string_view::npos) {
        reader.Notice(NoticeCode::kBadNumber,
                      key + " " + Quoted(value) + read_as +
                          ": each character of the second value that is no digit counts as "
                          "the digit 0",
                      0, ColumnOf(reader, value, rest) + static_cast<int32_t>(bad_char));
      } else if (const size_t inner = rest.find(' ');
                 inner != std::string_view::npos && !squeezed.empty() &&
                 rest.find_first_not_of(' ', inner) != std::string_view::npos) {
        reader.Notice(NoticeCode::kBadNumber,
                      key + " " + Quoted(value) + read_as +
                          ": it takes two values, and the blanks after the first are dropped, "
                          "so the digits of the rest run together",
                      0, ColumnOf(reader, value, rest) + static_cast<int32_t>(inner));
      }
      break;
    }
    case ValueKind::kLevelList: {
      const int32_t levels = reader.Levels();
      bool empty_field = false;
      const bool seeds = k.number == reader.state().RandSeed;
      size_t index = 0;
      for (const std::string_view field : fields) {
        const bool read = static_cast<int64_t>(index++) < levels;
        if (field.empty()) {
          if (!empty_field && read) {
            reader.Notice(NoticeCode::kLevelCount,
                          key + " has an empty value between two blanks, which reads as 0", 0,
                          ColumnOf(reader, value, field));
          }
          empty_field = empty_field || read;
          continue;
        }
        NoticeNumberField(reader, key, value, field);
        const int32_t number = ParseNumber(std::string(field));
        if (seeds && read && (number < 0 || number > 255)) {
          reader.Notice(NoticeCode::kOutOfRange,
                        key + std::to_string(number) +
                            " is outside 0..255: the random fill takes its low 8 bits, " +
                            std::to_string(number & 0xFF),
                        0, ColumnOf(reader, value, field));
        }
      }
      if (empty_field) {
        // named above
      } else if (static_cast<int64_t>(field_count) < levels) {
        reader.Notice(NoticeCode::kLevelCount,
                      key + " gives " + Count(static_cast<int64_t>(field_count), "value") +
                          " for " + Count(levels, "level") + ": the rest get 0",
                      0, ColumnOf(reader, value, value.substr(value.size())));
      } else if (static_cast<int64_t>(field_count) > levels && levels > 0) {
        reader.Notice(NoticeCode::kLevelCount,
                      key + " gives " + (more ? "more than " : "") +
                          Count(static_cast<int64_t>(fields.size()), "value") + " for " +
                          Count(levels, "level") + ": the rest are ignored",
                      0, ColumnOf(reader, value, fields[static_cast<size_t>(levels)]));
      }
      if (seeds) reader.marks().CaveGivesSeed = true;
      break;
    }
    case ValueKind::kFlag:
      if (value != "true" && value != "True" && value != "false" && value != "False") {
        reader.Notice(
            NoticeCode::kFlagValue,
            Quoted(value) + " is read as " +
                (StartsWith(std::string(value), "true") || StartsWith(std::string(value), "True")
                     ? "true"
                     : "false") +
                ": only \"true\", \"True\", \"false\" and \"False\" are meant",
            0, reader.value_column());
      }
      break;
    case ValueKind::kColorList:
      if (field_count > static_cast<size_t>(kColorSlots)) {
        reader.Notice(NoticeCode::kOutOfRange,
                      "Colors= gives more than 5 names: only the first 5 are read", 0,
                      ColumnOf(reader, value, fields[kColorSlots]));
      }
      break;
    case ValueKind::kRandomFill: {
      reader.marks().RandomFillLine = reader.file().LineNumber();
      if (field_count > 2 * static_cast<size_t>(kRandomFillEntries)) {
        reader.Notice(NoticeCode::kOutOfRange,
                      "RandomFill= gives more than 10 pairs: those past the tenth are dropped", 0,
                      ColumnOf(reader, value, fields[2 * kRandomFillEntries]));
      } else if (field_count > 8) {
        reader.Notice(NoticeCode::kOutOfRange,
                      "RandomFill= gives " + std::to_string((field_count + 1) / 2) +
                          " pairs: only the first 4 take part in the fill, the rest are kept "
                          "and never used",
                      0, ColumnOf(reader, value, fields[8]));
      }
      for (size_t i = 1; i < fields.size(); i += 2) {
        NoticeNumberField(reader, key, value, fields[i]);
        const int32_t threshold = ParseNumber(std::string(fields[i]));
        if (i < 8 && (threshold < 0 || threshold > 255)) {
          reader.Notice(NoticeCode::kOutOfRange,
                        "RandomFill= threshold " + std::to_string(threshold) +
                            " is outside 0..255: " +
                            (threshold > 255 ? "the pair takes no part in the fill"
                                             : "its item is never placed"),
                        0, ColumnOf(reader, value, fields[i]));
        }
      }
      break;
    }
    case ValueKind::kText:
      if (k.text == &reader.state().InitialFill) {
        reader.marks().InitialFillLine = reader.file().LineNumber();
      }
      break;
  }
}

// The notices of a property line whose key is k (null: none): a key written otherwise or
// given twice, a tag written otherwise, and what its value holds.
template <typename Keys>
void NoticeCaveLine(CaveFileReader& reader, const CaveKey* k, const std::string& line,
                    size_t key_length, const Keys& keys, bool (&given)[15]) {
  if (k == nullptr) {
    if (IsTag(line, kMapTag) || IsTag(line, kObjectsTag)) return;  // the block's end
    const std::string_view near = NearKey(line, keys);
    if (!near.empty()) {
      reader.Notice(NoticeCode::kIgnoredKey,
                    Quoted(line) + " sets nothing: did you mean " + std::string(near) + "?");
    } else {
      reader.NoticePassedLine(line, CaveFileReader::LineSpot::kInProperties);
    }
    return;
  }
  const size_t index = static_cast<size_t>(k - std::begin(keys));
  if (given[index] && !reader.marks().Quiet) {  // a cave run on into the next: named
    reader.Notice(NoticeCode::kDuplicateKey,
                  std::string(k->key) + " is given again in the cave: " +
                      (k->kind == ValueKind::kColorList
                           ? "the slots it gives are overwritten, the others kept"
                           : "the earlier value is overwritten"));
  }
  given[index] = true;
  NoticeValue(reader, *k, std::string_view(line).substr(key_length));
}

// The keys of a cave's properties, with the fields of record and state they fill.
struct CaveKeys {
  CaveKeys(CaveRecord& record, CaveReadStateRecord& state)
      : keys{
            {"Name=", "name=", ValueKind::kText, &record.CaveName},
            {"Remark=", "remark=", ValueKind::kText, &record.CaveRemark},
            {"Description=", "description=", ValueKind::kText, &record.CaveDescription},
            {"InitialFill=", "initialfill=", ValueKind::kText, &state.InitialFill},
            {"CaveDelay=", "cavedelay=", ValueKind::kFirstNumber, nullptr, &record.CaveDelay},
            {"CaveTime=", "cavetime=", ValueKind::kLevelList, nullptr, record.CaveTime},
            {"DiamondsRequired=", "diamondsrequired=", ValueKind::kLevelList, nullptr,
             record.DiamondsRequired},
            {"DiamondValue=", "diamondvalue=", ValueKind::kNumberPair, nullptr,
             &record.DiamondValue, &record.BonusDiamondValue},
            {"SlimePermeability=", "slimepermeability=", ValueKind::kText,
             &record.SlimePermeability},
            {"AmoebaTime=", "amoebatime=", ValueKind::kWholeNumber, nullptr, &record.AmoebaTime},
            {"MagicWallTime=", "magicwalltime=", ValueKind::kWholeNumber, nullptr,
             &record.MagicWallTime},
            {"Intermission=", "intermission=", ValueKind::kFlag, nullptr, nullptr, nullptr,
             &record.Intermission},
            {"Colors=", "colors=", ValueKind::kColorList},
            {"RandSeed=", "randseed=", ValueKind::kLevelList, nullptr, state.RandSeed},
            {"RandomFill=", "randomfill=", ValueKind::kRandomFill},
        } {}
  CaveKey keys[15];
  const CaveKey* begin() const { return keys; }
  const CaveKey* end() const { return keys + 15; }
};

// Stores the value of the key that begins line. The value is taken out of the line rather than
// copied, so a long Remark costs its length once: line is left empty when a key matched.
void HandleCaveLine(CaveFileReader& reader, std::string& line, CaveRecord& record,
                    ColorNames& names, bool (&given)[15]) {
  const CaveKeys keys(record, reader.state());
  for (const CaveKey& k : keys) {
    const size_t key_length = KeyLength(line, k.key, k.lower);
    if (key_length == 0) continue;
    reader.set_value_column(static_cast<int32_t>(key_length) + 1);
    if (reader.WantsNotices()) NoticeCaveLine(reader, &k, line, key_length, keys, given);
    line.erase(0, key_length);
    StoreValue(reader, k, std::move(line), record, names);
    line.clear();
    return;  // no line starts with two keys
  }
  if (reader.WantsNotices()) NoticeCaveLine(reader, nullptr, line, 0, keys, given);
}

}  // namespace

bool StartsWithCaveKey(const std::string& line) {
  CaveRecord record;
  CaveReadStateRecord state;
  for (const CaveKey& k : CaveKeys(record, state)) {
    if (KeyLength(line, k.key, k.lower) > 0) return true;
  }
  return false;
}

std::string_view CaveKeyWrittenOtherwise(const std::string& line) {
  CaveRecord record;
  CaveReadStateRecord state;
  return NearKey(line, CaveKeys(record, state));
}

void CaveFileReader::ReadCaveProperties() {
  CaveRecord& record = game_->CaveTable[CaveBeingRead()];
  ColorNames names;
  bool given[15] = {};
  marks_.CaveGivesSeed = false;
  marks_.RandomFillLine = 0;
  marks_.InitialFillLine = 0;
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    HandleCaveLine(*this, line, record, names, given);
    if (IsTag(line, kMapTag)) {
      state_.HasMapSection = true;
      break;
    }
    if (IsTag(line, kObjectsTag)) {
      state_.HasMapSection = false;
      break;
    }
    if (file_.AtEnd()) RaiseHere(ErrorCode::kUnexpectedEndOfFile, kEndOfFile);
  }
  if (names.name[0].empty()) {
    RaiseHere(ErrorCode::kColorsNotFound, "no colour name in a \"Colors=\" line of the cave");
  }
  if (notices_) {
    if (state_.HasRandomFill && !marks_.CaveGivesSeed && marks_.SeedGiven) {
      Notice(NoticeCode::kSeedCarried,
             "RandomFill= without RandSeed=: the cave uses the seeds of an earlier cave",
             marks_.RandomFillLine);
    }
    if (marks_.CaveGivesSeed) marks_.SeedGiven = true;
  }
}

}  // namespace cavalith
