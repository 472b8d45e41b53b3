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
  const MessagePlace place = reader.Place();
  // n names fill the last n slots; the 4 - n slots before the one left alone become black.
  for (int slot = 0; slot <= 3 - n; ++slot) record.ColorSet[slot] = kBlackColor;
  for (int k = 0; k < n; ++k) {
    record.ColorSet[kColorSlots - n + k] = ColorFromName(names.name[k], reader.sink(), place);
  }
}

void ReadRandomFill(CaveFileReader& reader, const std::string& value) {
  CaveReadStateRecord& state = reader.state();
  int pairs = 0;
  int32_t position = 0;
  const int32_t end = LineEnd(value);
  while (position < end) {
    const std::string word = reader.ReadWordBeforeBlank(value, position);
    const int32_t threshold = ReadNumberToBlankOrEnd(value, position);
    const ItemCode item = reader.ItemFromName(word);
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

// The notices of the value of a key, as its kind reads it.
void NoticeValue(CaveFileReader& reader, const CaveKey& k, std::string_view value) {
  const std::string key(k.key);
  // Enough fields for every count a notice tells: the levels and one more, the colour slots and
  // one more, the random-fill pairs and one more.
  bool more = false;
  const std::vector<std::string_view> fields = Fields(value, 2 * kRandomFillEntries + 2, more);
  const size_t field_count = more ? fields.size() + 1 : fields.size();  // at least
  switch (k.kind) {
    case ValueKind::kFirstNumber:
    case ValueKind::kWholeNumber:
    case ValueKind::kNumberPair: {
      const size_t most = k.kind == ValueKind::kNumberPair ? 2 : 1;
      std::string fault = NumberFault(value, false);
      if (fault.empty() && field_count > most) {
        fault = k.kind == ValueKind::kFirstNumber
                    ? "holds more than one value: only the first is read"
                    : "holds more values than it takes: the blanks between them are dropped and "
                      "their digits run together";
      }
      if (k.kind == ValueKind::kWholeNumber && fault.empty() && field_count > 1) {
        fault = "holds blanks: they are dropped and the digits run together";
      }
      if (!fault.empty()) reader.Notice(NoticeCode::kBadNumber, key + " " + fault);
      break;
    }
    case ValueKind::kLevelList: {
      const int32_t levels = reader.Levels();
      bool empty_field = false;
      for (const std::string_view field : fields) {
        if (field.empty()) {
          empty_field = true;
        } else if (const std::string fault = NumberFault(field, true); !fault.empty()) {
          reader.Notice(NoticeCode::kBadNumber, key + " " + fault);
        }
      }
      if (empty_field) {
        reader.Notice(NoticeCode::kLevelCount,
                      key + " has an empty value between two blanks, which reads as 0");
      } else if (static_cast<int64_t>(field_count) < levels) {
        reader.Notice(NoticeCode::kLevelCount, key + " gives " + std::to_string(field_count) +
                                                   " values for " + std::to_string(levels) +
                                                   " levels: the rest get 0");
      } else if (static_cast<int64_t>(field_count) > levels && levels > 0) {
        reader.Notice(NoticeCode::kLevelCount, key + " gives " + (more ? "more than " : "") +
                                                   std::to_string(fields.size()) + " values for " +
                                                   std::to_string(levels) +
                                                   " levels: the rest are ignored");
      }
      if (k.number == reader.state().RandSeed) reader.marks().CaveGivesSeed = true;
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
                ": only \"true\", \"True\", \"false\" and \"False\" are meant");
      }
      break;
    case ValueKind::kColorList:
      if (field_count > static_cast<size_t>(kColorSlots)) {
        reader.Notice(NoticeCode::kOutOfRange,
                      "Colors= gives more than 5 names: only the first 5 are read");
      }
      break;
    case ValueKind::kRandomFill: {
      reader.marks().RandomFillLine = reader.file().LineNumber();
      if (field_count > 2 * static_cast<size_t>(kRandomFillEntries)) {
        reader.Notice(NoticeCode::kOutOfRange,
                      "RandomFill= gives more than 10 pairs: those past the tenth are dropped");
      }
      for (size_t i = 1; i < fields.size(); i += 2) {
        if (const std::string fault = NumberFault(fields[i], true); !fault.empty()) {
          reader.Notice(NoticeCode::kBadNumber, key + " " + fault);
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
    const std::string_view near = NearKey(line, keys);
    if (!near.empty()) {
      reader.Notice(NoticeCode::kIgnoredKey,
                    Quoted(line) + " sets nothing: did you mean " + std::string(near) + "?");
    }
    for (const TagSpellings* tag : {&kMapTag, &kObjectsTag}) {
      if (LooksLikeTag(line, *tag)) {
        reader.Notice(NoticeCode::kNotATag,
                      Quoted(line) + " is not the tag " + std::string(tag->spelling[0]) +
                          ": a tag is a whole line in one of its three spellings");
      }
    }
    return;
  }
  const size_t index = static_cast<size_t>(k - std::begin(keys));
  if (given[index]) {
    reader.Notice(NoticeCode::kDuplicateKey,
                  std::string(k->key) + " is given again in the cave: " +
                      (k->kind == ValueKind::kColorList
                           ? "the slots it gives are overwritten, the others kept"
                           : "the earlier value is overwritten"));
  }
  given[index] = true;
  NoticeValue(reader, *k, std::string_view(line).substr(key_length));
}

// Stores the value of the key that begins line. The value is taken out of the line rather than
// copied, so a long Remark costs its length once: line is left empty when a key matched.
void HandleCaveLine(CaveFileReader& reader, std::string& line, CaveRecord& record,
                    ColorNames& names, bool (&given)[15]) {
  CaveReadStateRecord& state = reader.state();
  const CaveKey keys[] = {
      {"Name=", "name=", ValueKind::kText, &record.CaveName},
      {"Remark=", "remark=", ValueKind::kText, &record.CaveRemark},
      {"Description=", "description=", ValueKind::kText, &record.CaveDescription},
      {"InitialFill=", "initialfill=", ValueKind::kText, &state.InitialFill},
      {"CaveDelay=", "cavedelay=", ValueKind::kFirstNumber, nullptr, &record.CaveDelay},
      {"CaveTime=", "cavetime=", ValueKind::kLevelList, nullptr, record.CaveTime},
      {"DiamondsRequired=", "diamondsrequired=", ValueKind::kLevelList, nullptr,
       record.DiamondsRequired},
      {"DiamondValue=", "diamondvalue=", ValueKind::kNumberPair, nullptr, &record.DiamondValue,
       &record.BonusDiamondValue},
      {"SlimePermeability=", "slimepermeability=", ValueKind::kText, &record.SlimePermeability},
      {"AmoebaTime=", "amoebatime=", ValueKind::kWholeNumber, nullptr, &record.AmoebaTime},
      {"MagicWallTime=", "magicwalltime=", ValueKind::kWholeNumber, nullptr, &record.MagicWallTime},
      {"Intermission=", "intermission=", ValueKind::kFlag, nullptr, nullptr, nullptr,
       &record.Intermission},
      {"Colors=", "colors=", ValueKind::kColorList},
      {"RandSeed=", "randseed=", ValueKind::kLevelList, nullptr, state.RandSeed},
      {"RandomFill=", "randomfill=", ValueKind::kRandomFill},
  };
  for (const CaveKey& k : keys) {
    const size_t key_length = KeyLength(line, k.key, k.lower);
    if (key_length == 0) continue;
    if (reader.WantsNotices()) NoticeCaveLine(reader, &k, line, key_length, keys, given);
    line.erase(0, key_length);
    StoreValue(reader, k, std::move(line), record, names);
    line.clear();
    return;  // no line starts with two keys
  }
  if (reader.WantsNotices()) NoticeCaveLine(reader, nullptr, line, 0, keys, given);
}

}  // namespace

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
