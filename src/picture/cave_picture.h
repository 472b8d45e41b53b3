// Cave pictures: one 24-bit BMP per cave, or per level of every cave.
#ifndef CAVALITH_PICTURE_CAVE_PICTURE_H_
#define CAVALITH_PICTURE_CAVE_PICTURE_H_

#include <cstdint>
#include <string>

#include "cavefile/element_vocabulary.h"

namespace cavalith {

// Draws every cave (and level) of the table as a BMP file. Error 11.
void WriteCavePictures();
// Names, writes and closes the picture of one level of one cave. Error 11.
void WriteCavePicture(int32_t cave, int32_t level);
// The colour slot that a slot of an item's picture is painted with in a cave.
int32_t ModifyColorSlot(int32_t slot, ItemCode item, int32_t cave);
// "01" .. "60".
std::string CaveNumberText(int32_t number);
// "1" .. "5".
std::string LevelNumberText(int32_t number);

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PICTURE_H_
