// Item graphics: the sixteen item pictures of colour-slot digits.
#ifndef CAVALITH_SETTINGS_ITEM_GRAPHICS_H_
#define CAVALITH_SETTINGS_ITEM_GRAPHICS_H_

#include <array>
#include <string>

namespace cavalith {

class LineReader;
class MessageSink;
class ResourceFiles;

inline constexpr int ItemPixels = 16;

// Section names of the item graphics file, in ItemCode order.
extern const char* const ItemDisplayName[16];

// Per ItemCode, 256 colour-slot characters, 16 rows of 16, top row first.
using ItemGraphicsTable = std::array<std::string, 16>;

// Reads the item graphics file graphics_file, found as a resource file, and names it in the log.
// Information 14 when it is the installed one. Errors 0, 1, 6 and 42.
ItemGraphicsTable ReadItemGraphics(const std::string& graphics_file, ResourceFiles& resources,
                                   MessageSink& sink);
// The same from a file already open.
ItemGraphicsTable ReadItemGraphicsFrom(LineReader& file);

}  // namespace cavalith

#endif  // CAVALITH_SETTINGS_ITEM_GRAPHICS_H_
