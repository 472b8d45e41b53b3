// Cave properties: the block after a cave's "[cave]" line, up to its "[map]" or "[objects]".
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/field_scanning.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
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

// Stores the value of the key that begins line. The value is taken out of the line rather than
// copied, so a long Remark costs its length once: line is left empty when a key matched.
void HandleCaveLine(CaveFileReader& reader, std::string& line, CaveRecord& record,
                    ColorNames& names) {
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
    line.erase(0, key_length);
    StoreValue(reader, k, std::move(line), record, names);
    line.clear();
    return;  // no line starts with two keys
  }
}

}  // namespace

void CaveFileReader::ReadCaveProperties() {
  CaveRecord& record = game_->CaveTable[CaveBeingRead()];
  ColorNames names;
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    HandleCaveLine(*this, line, record, names);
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
}

}  // namespace cavalith
