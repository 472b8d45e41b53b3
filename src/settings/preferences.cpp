// Preferences.
#include "settings/preferences.h"

#include <string_view>

#include "base/field_scanning.h"
#include "base/resource_files.h"
#include "base/text_files.h"
#include "report/fault.h"
#include "report/message_sink.h"
#include "report/resource_opening.h"

namespace cavalith {

namespace {

enum class ValueKind { kText, kFlag, kNumber, kColorList, kFormat };

// A key whose every value is taken.
constexpr ErrorCode kNoCheck = ErrorCode::kOutOfMemory;

// One key of the file, in its two accepted spellings, with the field it fills. A checked
// value outside low..high (numbers), other than "on"/"off" (flags) or other than one of the
// two picture formats ends with error.
struct PreferenceKey {
  std::string_view key;
  std::string_view lower;
  ValueKind kind;
  ErrorCode error = kNoCheck;
  std::string* text = nullptr;
  bool* flag = nullptr;
  int32_t* number = nullptr;
  int32_t low = 0;
  int32_t high = 0;
  PictureFormat* format = nullptr;
};

PreferenceKey TextKey(std::string_view key, std::string_view lower, std::string* field) {
  PreferenceKey k{key, lower, ValueKind::kText};
  k.text = field;
  return k;
}

PreferenceKey FlagKey(std::string_view key, std::string_view lower, ErrorCode error, bool* field) {
  PreferenceKey k{key, lower, ValueKind::kFlag, error};
  k.flag = field;
  return k;
}

PreferenceKey NumberKey(std::string_view key, std::string_view lower, int32_t* field,
                        ErrorCode error = kNoCheck, int32_t low = 0, int32_t high = 0) {
  PreferenceKey k{key, lower, ValueKind::kNumber, error};
  k.number = field;
  k.low = low;
  k.high = high;
  return k;
}

// A picture format, by its word.
PreferenceKey FormatKey(std::string_view key, std::string_view lower, ErrorCode error,
                        PictureFormat* field) {
  PreferenceKey k{key, lower, ValueKind::kFormat, error};
  k.format = field;
  return k;
}

// Cuts the colour names of a DefaultColorSet value into the five slots; returns how many names
// the value gave. Names past the fifth are dropped.
int ReadColorNames(const std::string& value, SettingsRecord& s) {
  int count = 0;
  int32_t position = 0;
  const int32_t end = LineEnd(value);
  while (position < end) {
    std::string name = ReadWordToBlankOrEnd(value, position);
    if (count < kColorSlots) s.DefaultColorSet[count] = name;
    ++count;
  }
  return count;
}

// A MessageDetails line sets the flag when its value is valid; any other line changes nothing.
void TakeMessageDetails(const std::string& line, bool& details) {
  const size_t key_length = KeyLength(line, "MessageDetails=", "messagedetails=");
  if (key_length == 0) return;
  const std::string_view value = std::string_view(line).substr(key_length);
  if (value == "on") details = true;
  if (value == "off") details = false;
}

// Reads the rest of file for its last valid MessageDetails line.
void TakeMessageDetailsToEnd(LineReader& file, bool& details) {
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    TakeMessageDetails(line, details);
  }
}

// The place of the line just read: the file's name, or the preferences' own for text without.
MessagePlace PreferencesPlace(const LineReader& file) {
  MessagePlace place = LinePlace(file);
  if (place.File.empty()) place.File = kPreferencesFileName;
  return place;
}

// Ends with a fault of the faulty line just read. Whether its detail line is shown depends on
// the whole file, the last MessageDetails line counting: the rest of the file is read for one
// first, while the place stays at the faulty line.
[[noreturn]] void PreferenceError(LineReader& file, bool details, ErrorCode code,
                                  const std::string& what) {
  Fault fault{code, what, PreferencesPlace(file), std::nullopt};
  TakeMessageDetailsToEnd(file, details);
  fault.Details = details;
  throw fault;
}

void HandleLine(const std::string& line, LineReader& file, SettingsRecord& s) {
  const PreferenceKey keys[] = {
      TextKey("GraphicsFile=", "graphicsfile=", &s.GraphicsFile),
      TextKey("FormatPicsInHTML=", "formatpicsinhtml=", &s.FormatPicsInHTML),
      FlagKey("AlwaysUseDefaultColors=", "alwaysusedefaultcolors=",
              ErrorCode::kAlwaysUseDefaultColorsValue, &s.AlwaysUseDefaultColors),
      FlagKey("ConvertAllLevels=", "convertalllevels=", ErrorCode::kConvertAllLevelsValue,
              &s.ConvertAllLevels),
      FlagKey("MakeHTML=", "makehtml=", ErrorCode::kMakeHtmlValue, &s.MakeHTML),
      FlagKey("MessageDetails=", "messagedetails=", ErrorCode::kMessageDetailsValue,
              &s.MessageDetails),
      NumberKey("BorderWidth=", "borderwidth=", &s.BorderWidth),
      NumberKey("EmptyLinesAfterCave=", "emptylinesaftercave=", &s.EmptyLinesAfterCave),
      NumberKey("EmptyLinesAfterIntermission=", "emptylinesafterintermission=",
                &s.EmptyLinesAfterIntermission),
      NumberKey("EmptyLinesAfterTitle=", "emptylinesaftertitle=", &s.EmptyLinesAfterTitle),
      NumberKey("ColorModificationMode=", "colormodificationmode=", &s.ColorModificationMode,
                ErrorCode::kColorModificationModeValue, 1, 5),
      NumberKey("LevelMode=", "levelmode=", &s.LevelMode, ErrorCode::kLevelModeValue, 1, 2),
      {"DefaultColorSet=", "defaultcolorset=", ValueKind::kColorList,
       ErrorCode::kDefaultColorSetShort},
      FormatKey("PictureFormat=", "pictureformat=", ErrorCode::kPictureFormatValue,
                &s.PictureFormat),
  };
  for (const PreferenceKey& k : keys) {
    const size_t key_length = KeyLength(line, k.key, k.lower);
    if (key_length == 0) continue;
    const std::string value = line.substr(key_length);
    switch (k.kind) {
      case ValueKind::kText: *k.text = value; break;
      case ValueKind::kFlag:
        if (value == "on") {
          *k.flag = true;
        } else if (value == "off") {
          *k.flag = false;
        } else {
          PreferenceError(file, s.MessageDetails, k.error,
                          Quoted(value) + " is neither \"off\" nor \"on\"");
        }
        break;
      case ValueKind::kNumber: {
        int32_t position = 0;
        *k.number = ReadNumberRest(value, position);
        if (k.error != kNoCheck && (*k.number < k.low || *k.number > k.high)) {
          PreferenceError(file, s.MessageDetails, k.error,
                          Quoted(value) + " reads as " + std::to_string(*k.number) + ", outside " +
                              std::to_string(k.low) + " to " + std::to_string(k.high));
        }
        break;
      }
      case ValueKind::kFormat: {
        const std::string_view bmp = PictureFormatWord(PictureFormat::kBmp);
        const std::string_view png = PictureFormatWord(PictureFormat::kPng);
        if (value != bmp && value != png) {
          PreferenceError(file, s.MessageDetails, k.error,
                          Quoted(value) + " is neither \"" + std::string(bmp) + "\" nor \"" +
                              std::string(png) + "\"");
        }
        *k.format = value == png ? PictureFormat::kPng : PictureFormat::kBmp;
        break;
      }
      case ValueKind::kColorList: {
        s.DefaultColorSetLine = file.LineNumber();
        const int count = ReadColorNames(value, s);
        if (count < kColorSlots) {
          PreferenceError(file, s.MessageDetails, k.error,
                          Quoted(value) + " holds " + std::to_string(count) + " of 5 colour names");
        }
        break;
      }
    }
    return;  // at most one key matches a line
  }
}

// One line of the settings block: the label padded to 29 characters, then the value.
void LogSetting(MessageSink& sink, std::string_view label, const std::string& value) {
  std::string line(label);
  line.resize(29, ' ');
  sink.LogLine(line + value);
}

std::string FlagText(bool flag) { return flag ? "on" : "off"; }

}  // namespace

std::string_view PictureFormatWord(PictureFormat format) {
  return format == PictureFormat::kPng ? "png" : "bmp";
}

SettingsRecord ReadPreferencesFrom(LineReader& file, MessageSink& sink) {
  SettingsRecord s;
  ReadWithinMemory(file, [&] {
    std::string line;
    do {
      file.ReadLine(line);
      HandleLine(line, file, s);
    } while (!file.AtEnd());
  });
  file.Close();

  s.PictureHeight = 352 + 2 * static_cast<int64_t>(s.BorderWidth);
  s.PictureWidth = 640 + 2 * static_cast<int64_t>(s.BorderWidth);

  std::string colors;
  for (const std::string& name : s.DefaultColorSet) colors += name + " ";
  LogSetting(sink, "Preferences:", "");
  LogSetting(sink, "GraphicsFile:", s.GraphicsFile);
  LogSetting(sink, "BorderWidth:", std::to_string(s.BorderWidth));
  LogSetting(sink, "AlwaysUseDefaultColors:", FlagText(s.AlwaysUseDefaultColors));
  LogSetting(sink, "DefaultColorSet:", colors);
  LogSetting(sink, "ColorModificationMode:", std::to_string(s.ColorModificationMode));
  LogSetting(sink, "ConvertAllLevels:", FlagText(s.ConvertAllLevels));
  LogSetting(sink, "MakeHTML:", FlagText(s.MakeHTML));
  LogSetting(sink, "LevelMode:", std::to_string(s.LevelMode));
  LogSetting(sink, "FormatPicsInHTML:", s.FormatPicsInHTML);
  LogSetting(sink, "EmptyLinesAfterCave:", std::to_string(s.EmptyLinesAfterCave));
  LogSetting(sink, "EmptyLinesAfterIntermission:", std::to_string(s.EmptyLinesAfterIntermission));
  LogSetting(sink, "EmptyLinesAfterTitle:", std::to_string(s.EmptyLinesAfterTitle));
  // Shown only when asked for, so that the log of a file without the keys stays as it was.
  if (s.PictureFormat != PictureFormat::kBmp) {
    LogSetting(sink, "PictureFormat:", std::string(PictureFormatWord(s.PictureFormat)));
  }
  if (s.MessageDetails) LogSetting(sink, "MessageDetails:", FlagText(s.MessageDetails));
  sink.LogLine("");
  return s;
}

SettingsRecord ReadPreferences(ResourceFiles& resources, MessageSink& sink) {
  LineReader file;
  OpenResourceFile(resources, file, kPreferencesFileName, ErrorCode::kPreferencesNotFound, sink);
  return ReadPreferencesFrom(file, sink);
}

bool ReadMessageDetailsAhead(ResourceFiles& resources) {
  // A copy: the reading ahead is no reading of the run, so it counts no file as read; an
  // installed file that it opens is an input of the run all the same, as no output may be made
  // over it.
  ResourceFiles quiet = resources;
  LineReader file;
  bool details = false;
  if (!quiet.Open(file, kPreferencesFileName).Opened) return false;
  TakeMessageDetailsToEnd(file, details);
  return details;
}

}  // namespace cavalith
