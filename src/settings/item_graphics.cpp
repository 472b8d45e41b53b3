// Item graphics.
#include "settings/item_graphics.h"

namespace cavalith {

const char* const ItemDisplayName[16] = {
    "Rockford",     "Exit",         "Hidden Exit", "Titanium Wall", "Empty Space", "Dirt",
    "Boulder",      "Diamond",      "Wall",        "Magic Wall",    "Growing Wall", "Firefly",
    "Butterfly",    "Amoeba",       "Slime",       "Rockford Doll"};

std::string ItemGraphics[16];

void ReadItemGraphics() {}

void ResetItemGraphics() {
  for (std::string& picture : ItemGraphics) picture.clear();
}

}  // namespace cavalith
