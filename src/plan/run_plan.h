// The run plan: every name a conversion writes, and the order of its caves and levels, worked
// out from the cave file's name, the game and the settings before anything is written. Pure
// functions: the picture writer and the page read the same plan, so neither names anything for
// the other.
#ifndef CAVALITH_PLAN_RUN_PLAN_H_
#define CAVALITH_PLAN_RUN_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cavefile/game_info.h"
#include "settings/preferences.h"

namespace cavalith {

// The stem of every output file name: the cave file's name up to the first "." of its
// file-name part that follows the dots, if any, at the start of that part (folder part kept
// whole): "caves/demo.bd" gives "caves/demo", ".hidden.bd" gives ".hidden".
std::string BaseNameOf(const std::string& input_file_name);

// "01" .. "60".
std::string CaveNumberText(int32_t number);

// base_name + "_cave" + the cave number (+ "_level" + the level number when levels > 1) + "."
// + the format's word: ".bmp" or ".png". Cave and level from 0.
std::string CavePictureName(const std::string& base_name, int32_t cave, int32_t level,
                            int32_t levels, PictureFormat format);

// base_name + ".html".
std::string PageFileName(const std::string& base_name);

// One level of one cave, both from 0.
struct CaveLevel {
  int32_t Cave = 0;
  int32_t Level = 0;
};

// How the listed levels follow each other.
enum class LevelOrder {
  kCavesFirst,   // the levels of a cave one after the other, cave by cave
  kLevelsFirst,  // the caves of a level one after the other, level by level
};

// The caves of the cave file that the table holds: Caves, held to MaxCaves.
int32_t PicturedCaves(const GameInfoRecord& game);

// The levels that get a picture, in order: every cave of the table (PicturedCaves), at its first
// level, or at each of its levels up to Levels (held to MaxLevels) when ConvertAllLevels is on.
// The page lists the same levels, in the order of its LevelMode.
std::vector<CaveLevel> PicturedLevels(const GameInfoRecord& game, const SettingsRecord& settings,
                                      LevelOrder order);

// What one conversion writes.
struct RunPlan {
  std::string BaseName;
  std::string PageFile;  // the page's name; empty when MakeHTML is off
  // The pictures in the order they are written, caves first, each with its file name.
  struct Picture {
    int32_t Cave = 0;
    int32_t Level = 0;
    std::string FileName;
  };
  std::vector<Picture> Pictures;
  // The index of the collection that the page belongs to, as a path from the page's folder;
  // empty for a page of its own (a run of one file).
  std::string IndexLink;

  // The file name of the picture of a level of a cave; empty when it gets none.
  std::string PictureFileName(int32_t cave, int32_t level) const;
};

// The plan of converting the cave file input_file_name that holds game, under settings.
RunPlan PlanRun(const std::string& input_file_name, const GameInfoRecord& game,
                const SettingsRecord& settings);

}  // namespace cavalith

#endif  // CAVALITH_PLAN_RUN_PLAN_H_
