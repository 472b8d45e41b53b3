// Item graphics: the sixteen item pictures of colour-slot digits.
#ifndef CAVALITH_SETTINGS_ITEM_GRAPHICS_H_
#define CAVALITH_SETTINGS_ITEM_GRAPHICS_H_

#include <string>

namespace cavalith {

inline constexpr int ItemPixels = 16;

// Section names of the item graphics file, in ItemCode order.
extern const char* const ItemDisplayName[16];

// Per ItemCode, 256 colour-slot characters, 16 rows of 16, top row first.
extern std::string ItemGraphics[16];

// Reads the file named by GraphicsFile into ItemGraphics and names it in the log.
// Errors 0, 1 and 6.
void ReadItemGraphics();

// Empties ItemGraphics.
void ResetItemGraphics();

}  // namespace cavalith

#endif  // CAVALITH_SETTINGS_ITEM_GRAPHICS_H_
