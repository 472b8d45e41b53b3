// The run plan.
#include "plan/run_plan.h"

#include <algorithm>

#include "base/platform.h"
#include "cavefile/cave_table.h"

namespace cavalith {

std::string BaseNameOf(const std::string& input_file_name) {
  // Only a "." of the file-name part counts: "./levels.bd" and "sub.dir/levels.bd" keep their
  // folder part whole, so the outputs land beside the cave file. Dots that begin the file-name
  // part are part of the name (".hidden.bd" gives ".hidden"), not the start of its extension.
  const size_t file_name_part = FileNamePartStart(input_file_name);
  const size_t name_start = input_file_name.find_first_not_of('.', file_name_part);
  return name_start == std::string::npos
             ? input_file_name
             : input_file_name.substr(0, input_file_name.find('.', name_start));
}

std::string CaveNumberText(int32_t number) {
  std::string text = std::to_string(number);
  if (number >= 0 && number < 10) text.insert(0, 1, '0');
  return text;
}

std::string CavePictureName(const std::string& base_name, int32_t cave, int32_t level,
                            int32_t levels, PictureFormat format) {
  std::string name = base_name + "_cave" + CaveNumberText(cave + 1);
  if (levels > 1) name += "_level" + std::to_string(level + 1);
  name += '.';
  return name += PictureFormatWord(format);
}

std::string PageFileName(const std::string& base_name) { return base_name + ".html"; }

// The reader holds Caves and Levels to the table; the order holds to it as well, so no index
// reaches past it.
int32_t PicturedCaves(const GameInfoRecord& game) { return std::min(game.Caves, MaxCaves); }

std::vector<CaveLevel> PicturedLevels(const GameInfoRecord& game, const SettingsRecord& settings,
                                      LevelOrder order) {
  const int32_t caves = PicturedCaves(game);
  const int32_t levels = std::min(game.Levels, MaxLevels);
  const int32_t listed_levels = settings.ConvertAllLevels ? levels : std::min(levels, 1);
  std::vector<CaveLevel> listed;
  if (order == LevelOrder::kCavesFirst) {
    for (int32_t cave = 0; cave < caves; ++cave) {
      for (int32_t level = 0; level < listed_levels; ++level) listed.push_back({cave, level});
    }
  } else {
    for (int32_t level = 0; level < listed_levels; ++level) {
      for (int32_t cave = 0; cave < caves; ++cave) listed.push_back({cave, level});
    }
  }
  return listed;
}

std::string RunPlan::PictureFileName(int32_t cave, int32_t level) const {
  for (const Picture& picture : Pictures) {
    if (picture.Cave == cave && picture.Level == level) return picture.FileName;
  }
  return {};
}

RunPlan PlanRun(const std::string& input_file_name, const GameInfoRecord& game,
                const SettingsRecord& settings) {
  RunPlan plan;
  plan.BaseName = BaseNameOf(input_file_name);
  for (const CaveLevel& at : PicturedLevels(game, settings, LevelOrder::kCavesFirst)) {
    plan.Pictures.push_back(
        {at.Cave, at.Level,
         CavePictureName(plan.BaseName, at.Cave, at.Level, game.Levels, settings.PictureFormat)});
  }
  if (settings.MakeHTML) plan.PageFile = PageFileName(plan.BaseName);
  return plan;
}

}  // namespace cavalith
