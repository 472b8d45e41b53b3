// Preferences: the settings of "preferences.txt", with their defaults.
#ifndef CAVALITH_SETTINGS_PREFERENCES_H_
#define CAVALITH_SETTINGS_PREFERENCES_H_

#include <cstdint>
#include <string>

#include "settings/color_names.h"

namespace cavalith {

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
  int64_t DefaultColorSetLine = 0;    // the line of preferences.txt that gave it; 0: none
  std::string PictureFormat = "bmp";  // "bmp" or "png": the file format of the pictures
  // Derived from BorderWidth after the file is read. Held in 64 bits: 640 + 2 x BorderWidth
  // does not fit 32 bits for the largest frames.
  int64_t PictureWidth = 648;
  int64_t PictureHeight = 360;

  SettingsRecord() = default;
  // The record as it stands before main: no text that needs memory of its own, as nothing may
  // be allocated before the run can report that there is no room (the run sets the defaults).
  struct BeforeRun {};
  explicit SettingsRecord(BeforeRun) : GraphicsFile() {}
};

extern SettingsRecord Settings;

// Name of the preferences file in the working directory.
inline constexpr const char* kPreferencesFileName = "preferences.txt";

// Reads "preferences.txt" into Settings and writes the settings block into the log.
// Errors 30 to 37, 39 and 41.
void ReadPreferences();

// Takes only the MessageDetails lines of "preferences.txt" into Settings, quietly (a missing
// file or a bad value changes nothing): for the one error met before the preferences are read,
// the log's.
void ReadMessageDetailsAhead();

// Puts Settings back to its defaults; the run does so first of all.
void ResetSettings();

}  // namespace cavalith

#endif  // CAVALITH_SETTINGS_PREFERENCES_H_
