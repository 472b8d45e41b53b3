// Item graphics.
#include "settings/item_graphics.h"

#include <cstring>
#include <iterator>

#include "base/resource_files.h"
#include "base/text_files.h"
#include "report/fault.h"
#include "report/message_sink.h"
#include "report/resource_opening.h"

namespace cavalith {

const char* const ItemDisplayName[16] = {
    "Rockford",  "Exit",    "Hidden Exit", "Titanium Wall", "Empty Space",  "Dirt",
    "Boulder",   "Diamond", "Wall",        "Magic Wall",    "Growing Wall", "Firefly",
    "Butterfly", "Amoeba",  "Slime",       "Rockford Doll"};
static_assert(std::size(ItemDisplayName) == 16, "one display name per ItemCode");

namespace {

// The header of an item's section as the detail lines name it: "[Boulder]".
std::string SectionName(int item) { return "\"[" + std::string(ItemDisplayName[item]) + "]\""; }

std::string RowName(int item, int row) {
  return "row " + std::to_string(row + 1) + " of " + SectionName(item);
}

// Ends the reading with error code at the line just read.
[[noreturn]] void ItemError(const LineReader& file, ErrorCode code, const std::string& what) {
  Raise(code, LinePlace(file), what);
}

// Reads lines up to the next one that begins with "[" and checks that it names the item.
// Error 0 when the file ends first or the header names another item.
void ReadSectionHeader(LineReader& file, int item, std::string& line) {
  const std::string section = SectionName(item);
  for (;;) {
    file.ReadLine(line);
    if (!line.empty() && line[0] == '[') break;  // a last line without LF counts too
    if (file.AtEnd()) {
      ItemError(file, ErrorCode::kItemNotFound,
                std::string(kEndOfFile) + " before section " + section);
    }
  }
  // Only as many characters as the name has are compared; the rest of the line is not read.
  const char* name = ItemDisplayName[item];
  const size_t length = std::strlen(name);
  if (line.size() < 1 + length || line.compare(1, length, name) != 0) {
    ItemError(file, ErrorCode::kItemNotFound, Quoted(line) + " is not section " + section);
  }
}

// Reads the 16 rows of an item's picture, each exactly 16 characters, kept as they stand.
// Error 1 for a row of another length or a file that ends before the last row.
void ReadSectionRows(LineReader& file, int item, std::string& line, std::string& picture) {
  picture.clear();
  for (int row = 0; row < ItemPixels; ++row) {
    if (file.AtEnd()) {
      ItemError(file, ErrorCode::kItemSize,
                std::string(kEndOfFile) + " before " + RowName(item, row));
    }
    file.ReadLine(line);
    if (line.size() != static_cast<size_t>(ItemPixels)) {
      // The empty read after a last line end is the end of the file, not a row.
      if (line.empty() && file.AtEnd()) {
        ItemError(file, ErrorCode::kItemSize,
                  std::string(kEndOfFile) + " before " + RowName(item, row));
      }
      ItemError(file, ErrorCode::kItemSize,
                RowName(item, row) + " has " + std::to_string(line.size()) + " characters, not 16");
    }
    picture += line;
  }
}

}  // namespace

ItemGraphicsTable ReadItemGraphicsFrom(LineReader& file) {
  ItemGraphicsTable graphics;
  ReadWithinMemory(file, [&] {
    std::string line;
    for (int item = 0; item < 16; ++item) {
      ReadSectionHeader(file, item, line);
      ReadSectionRows(file, item, line, graphics[item]);
    }
  });
  file.Close();  // what follows the sixteenth section is never read
  return graphics;
}

ItemGraphicsTable ReadItemGraphics(const std::string& graphics_file, ResourceFiles& resources,
                                   MessageSink& sink) {
  LineReader file;
  OpenResourceFile(resources, file, graphics_file, ErrorCode::kGraphicsFileNotFound, sink);
  ItemGraphicsTable graphics = ReadItemGraphicsFrom(file);
  sink.LogLine("Graphics file " + graphics_file + " read.");
  return graphics;
}

}  // namespace cavalith
