// Preferences: the settings of "preferences.txt", with their defaults.
#ifndef CAVALITH_SETTINGS_PREFERENCES_H_
#define CAVALITH_SETTINGS_PREFERENCES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/color_names.h"

namespace cavalith {
class LineReader;
class MessageSink;
class ResourceFiles;
}  // namespace cavalith

namespace cavalith {

// The file format of the pictures.
enum class PictureFormat { kBmp, kPng };
// Its word in the preferences and the pictures' file names: "bmp", "png".
std::string_view PictureFormatWord(PictureFormat format);

struct SettingsRecord {
  std::string GraphicsFile = "graphics_original.txt";  // the item graphics file
  std::string FormatPicsInHTML = "bmp";                // extension the page gives the picture names
  bool AlwaysUseDefaultColors = false;                 // ignore the caves' own colours
  bool ConvertAllLevels = false;    // draw and list every level, not just the first
  bool MakeHTML = true;             // write the HTML page
  bool MessageDetails = false;      // a detail line (file, line, cave) after each message
  int32_t BorderWidth = 4;          // frame around every picture, in pixels
  int32_t EmptyLinesAfterCave = 2;  // line-break lines after a cave on the page
  int32_t EmptyLinesAfterIntermission = 2;
  int32_t EmptyLinesAfterTitle = 4;
  int32_t ColorModificationMode = 1;  // 1..5: which colour-slot exchanges are applied
  int32_t LevelMode = 1;              // 1: level by level, 2: cave by cave
  std::string DefaultColorSet[kColorSlots] = {"Black", "Black", "Brown", "LightRed", "White"};
  int64_t DefaultColorSetLine = 0;  // the line of preferences.txt that gave it; 0: none
  cavalith::PictureFormat PictureFormat = PictureFormat::kBmp;
  // Derived from BorderWidth after the file is read. Held in 64 bits: 640 + 2 x BorderWidth
  // does not fit 32 bits for the largest frames.
  int64_t PictureWidth = 648;
  int64_t PictureHeight = 360;
};

// Name of the preferences file in the working directory.
inline constexpr const char* kPreferencesFileName = "preferences.txt";

// Reads "preferences.txt", found as a resource file, into the settings, and writes the settings
// block into the log. Information 14 when it is the installed one. Errors 30 to 37, 39, 41, 42.
SettingsRecord ReadPreferences(ResourceFiles& resources, MessageSink& sink);
// The same from a file already open (named in the messages as file's name, or as
// "preferences.txt" when it has none).
SettingsRecord ReadPreferencesFrom(LineReader& file, MessageSink& sink);

// The MessageDetails setting of "preferences.txt" alone, read quietly (a missing file or a bad
// value leaves it off): for an error met before the preferences are read, the log's.
bool ReadMessageDetailsAhead(ResourceFiles& resources);

}  // namespace cavalith

#endif  // CAVALITH_SETTINGS_PREFERENCES_H_
