// The picture order.
#include "picture/picture_order.h"

#include <algorithm>

#include "cavefile/cave_table.h"
#include "cavefile/game_info.h"
#include "settings/preferences.h"

namespace cavalith {

// The reader holds Caves and Levels to the table; the order holds to it as well, so no index
// reaches past it.
int32_t PicturedCaves() { return std::min(GameInfo.Caves, MaxCaves); }

std::vector<CaveLevel> PicturedLevels(LevelOrder order) {
  const int32_t caves = PicturedCaves();
  const int32_t levels = std::min(GameInfo.Levels, MaxLevels);
  const int32_t listed_levels = Settings.ConvertAllLevels ? levels : std::min(levels, 1);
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

}  // namespace cavalith
