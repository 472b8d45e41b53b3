// Cave pictures.
#include "picture/cave_picture.h"

namespace cavalith {

void WriteCavePictures() {}

void WriteCavePicture(int32_t, int32_t) {}

int32_t ModifyColorSlot(int32_t slot, ItemCode, int32_t) { return slot; }

std::string CaveNumberText(int32_t) { return {}; }

std::string LevelNumberText(int32_t) { return {}; }

}  // namespace cavalith
