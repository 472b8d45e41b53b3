// Preferences.
#include "settings/preferences.h"

#include <string_view>

#include "cavefile/field_scanning.h"
#include "driver/messages.h"
#include "driver/text_files.h"

namespace cavalith {

SettingsRecord Settings;

namespace {

enum class ValueKind { kText, kFlag, kNumber, kColorList };

constexpr int kNoCheck = -1;

// One key of the file, in its two accepted spellings, with the field it fills. A checked
// value outside low..high (numbers) or other than "on"/"off" (flags) ends with error.
struct PreferenceKey {
  std::string_view key;
  std::string_view lower;
  ValueKind kind;
  int error = kNoCheck;
  std::string* text = nullptr;
  bool* flag = nullptr;
  int32_t* number = nullptr;
  int32_t low = 0;
  int32_t high = 0;
};

PreferenceKey TextKey(std::string_view key, std::string_view lower, std::string* field) {
  PreferenceKey k{key, lower, ValueKind::kText};
  k.text = field;
  return k;
}

PreferenceKey FlagKey(std::string_view key, std::string_view lower, int error, bool* field) {
  PreferenceKey k{key, lower, ValueKind::kFlag, error};
  k.flag = field;
  return k;
}

PreferenceKey NumberKey(std::string_view key, std::string_view lower, int32_t* field,
                        int error = kNoCheck, int32_t low = 0, int32_t high = 0) {
  PreferenceKey k{key, lower, ValueKind::kNumber, error};
  k.number = field;
  k.low = low;
  k.high = high;
  return k;
}

// Cuts the colour names of a DefaultColorSet value into the five slots; returns how many names
// the value gave. Names past the fifth are dropped.
int ReadColorNames(const std::string& value) {
  int count = 0;
  int32_t position = 0;
  const int32_t end = LineEnd(value);
  while (position < end) {
    std::string name = ReadWordToBlankOrEnd(value, position);
    if (count < kColorSlots) Settings.DefaultColorSet[count] = name;
    ++count;
  }
  return count;
}

void HandleLine(const std::string& line) {
  SettingsRecord& s = Settings;
  const PreferenceKey keys[] = {
      TextKey("GraphicsFile=", "graphicsfile=", &s.GraphicsFile),
      TextKey("FormatPicsInHTML=", "formatpicsinhtml=", &s.FormatPicsInHTML),
      FlagKey("AlwaysUseDefaultColors=", "alwaysusedefaultcolors=", 30, &s.AlwaysUseDefaultColors),
      FlagKey("ConvertAllLevels=", "convertalllevels=", 31, &s.ConvertAllLevels),
      FlagKey("MakeHTML=", "makehtml=", 32, &s.MakeHTML),
      NumberKey("BorderWidth=", "borderwidth=", &s.BorderWidth),
      NumberKey("EmptyLinesAfterCave=", "emptylinesaftercave=", &s.EmptyLinesAfterCave),
      NumberKey("EmptyLinesAfterIntermission=", "emptylinesafterintermission=",
                &s.EmptyLinesAfterIntermission),
      NumberKey("EmptyLinesAfterTitle=", "emptylinesaftertitle=", &s.EmptyLinesAfterTitle),
      NumberKey("ColorModificationMode=", "colormodificationmode=", &s.ColorModificationMode, 34,
                1, 5),
      NumberKey("LevelMode=", "levelmode=", &s.LevelMode, 35, 1, 2),
      {"DefaultColorSet=", "defaultcolorset=", ValueKind::kColorList, 36},
  };
  for (const PreferenceKey& k : keys) {
    const size_t key_length = KeyLength(line, k.key, k.lower);
    if (key_length == 0) continue;
    const std::string value = line.substr(key_length);
    switch (k.kind) {
      case ValueKind::kText:
        *k.text = value;
        break;
      case ValueKind::kFlag:
        if (value == "on") {
          *k.flag = true;
        } else if (value == "off") {
          *k.flag = false;
        } else {
          ReportError(k.error);
        }
        break;
      case ValueKind::kNumber: {
        int32_t position = 0;
        *k.number = ReadNumberRest(value, position);
        if (k.error != kNoCheck && (*k.number < k.low || *k.number > k.high)) {
          ReportError(k.error);
        }
        break;
      }
      case ValueKind::kColorList:
        if (ReadColorNames(value) < kColorSlots) ReportError(k.error);
        break;
    }
    return;  // at most one key matches a line
  }
}

// One line of the settings block: the label padded to 29 characters, then the value.
void LogSetting(std::string_view label, const std::string& value) {
  std::string line(label);
  line.resize(29, ' ');
  LogWriteLine(line + value);
}

std::string FlagText(bool flag) { return flag ? "on" : "off"; }

}  // namespace

void ReadPreferences() {
  LineReader file;
  if (!file.Open(kPreferencesFileName)) ReportError(37);
  std::string line;
  do {
    file.ReadLine(line);
    HandleLine(line);
  } while (!file.AtEnd());
  file.Close();

  SettingsRecord& s = Settings;
  s.PictureHeight = 352 + 2 * static_cast<int64_t>(s.BorderWidth);
  s.PictureWidth = 640 + 2 * static_cast<int64_t>(s.BorderWidth);

  std::string colors;
  for (const std::string& name : s.DefaultColorSet) colors += name + " ";
  LogSetting("Preferences:", "");
  LogSetting("GraphicsFile:", s.GraphicsFile);
  LogSetting("BorderWidth:", std::to_string(s.BorderWidth));
  LogSetting("AlwaysUseDefaultColors:", FlagText(s.AlwaysUseDefaultColors));
  LogSetting("DefaultColorSet:", colors);
  LogSetting("ColorModificationMode:", std::to_string(s.ColorModificationMode));
  LogSetting("ConvertAllLevels:", FlagText(s.ConvertAllLevels));
  LogSetting("MakeHTML:", FlagText(s.MakeHTML));
  LogSetting("LevelMode:", std::to_string(s.LevelMode));
  LogSetting("FormatPicsInHTML:", s.FormatPicsInHTML);
  LogSetting("EmptyLinesAfterCave:", std::to_string(s.EmptyLinesAfterCave));
  LogSetting("EmptyLinesAfterIntermission:", std::to_string(s.EmptyLinesAfterIntermission));
  LogSetting("EmptyLinesAfterTitle:", std::to_string(s.EmptyLinesAfterTitle));
  LogWriteLine("");
}

void ResetSettings() { Settings = SettingsRecord(); }

}  // namespace cavalith
