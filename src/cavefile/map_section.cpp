// Map section: a cave drawn as text, one line per row and one character per cell.
#include <string>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/reader_notices.h"

namespace cavalith {

// Called with row still the index of this line, before ReadMapSection advances it. The empty-line
// and tag cases return early, so neither can set first_length or count as ragged. Once tag_met is
// set, or row has passed CaveHeight, the rest of the map gets no notices.
void CaveFileReader::NoticeMapLine(const std::string& line, int64_t row, MapNotices& map) {
  if (map.tag_met || row > CaveHeight) return;  // what follows is no map the author meant
  if (line.empty()) {
    Notice(NoticeCode::kMapEmptyLine,
           "an empty line in the map, which the reader skips: the rows after it close up");
    return;
  }
  if (IsTag(line, kCaveEndTag) || IsTag(line, kCaveTag)) {
    map.tag_met = true;
    Notice(NoticeCode::kUnclosedSection,
           Quoted(line) + " inside the map: its \"[/map]\" is missing, and the map runs on");
    return;
  }
  if (LooksLikeTag(line, kMapEndTag)) {
    Notice(NoticeCode::kNotATag, Quoted(line) +
                                     " is not the tag [/map]: it is read as a map row; a tag is a "
                                     "whole line in one of its three spellings");
  }
  if (row == 0) {
    map.first_length = line.size();
  } else if (line.size() != map.first_length && row < CaveHeight) {
    // With a first row of 30 characters, a row of 35 shows its extra cells; with a first row of
    // 40, a row of 42 has two characters that are not read.
    const char* what = line.size() < map.first_length ? ": the cells it lacks keep steel wall"
                       : map.first_length < static_cast<size_t>(CaveWidth)
                           ? ": its extra cells show"
                           : ": its characters past the 40th are not read";
    Notice(NoticeCode::kMapRagged, "map row " + std::to_string(row + 1) + " has " +
                                       std::to_string(line.size()) + " characters, the first row " +
                                       std::to_string(map.first_length) + what);
  }
  // Equality makes this fire once: the 23rd row arrives with row at 22, and the next one is turned
  // away at the top.
  if (row == CaveHeight) {
    Notice(NoticeCode::kMapTooTall,
           "the map has more than 22 rows: the rows from this one on are dropped");
  }
}

void CaveFileReader::ReadMapSection(int32_t cave) {
  const int32_t levels = Levels();
  LevelGrid(&cells)[MaxLevels] = game_->CaveCells[cave];
  int64_t row = 0;  // counts on past the grid, for warning 2
  MapNotices map_notices;
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    // Tested before the end of the file, so a closing tag on the very last line still ends the
    // section normally.
    if (IsTag(line, kMapEndTag)) return;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kMapEndTagNotFound, kEndOfFile);
    if (notices_) NoticeMapLine(line, row, map_notices);
    // Keeps writes inside the grid; later lines are still read, to find the end tag.
    if (row < CaveHeight) {
      // Only the first 40 characters of a row are cells; the rest is not even converted.
      const size_t length = line.size() < static_cast<size_t>(CaveWidth) ? line.size() : CaveWidth;
      for (size_t column = 0; column < length; ++column) {
        // Looked up once for all the levels; an unknown character is reported for each.
        ItemCode item = Space;
        // The lookup reports nothing itself, so the unknown case calls ItemFromMapChar once per
        // level, with the column counted from 1.
        if (!FindMapChar(line[column], item)) {
          for (int32_t level = 0; level < levels; ++level) {
            item = ItemFromMapChar(line[column], static_cast<int32_t>(column + 1));
          }
        }
        for (int32_t level = 0; level < levels; ++level) cells[level][row][column] = item;
      }
    }
    // Comes before row advances, hence row + 1 in the text.
    if (line.size() > static_cast<size_t>(CaveWidth)) {
      sink_.ReportWarning(
          WarningCode::kCaveTooWide, Place(),
          "row " + std::to_string(row + 1) + " has " + std::to_string(line.size()) + " characters");
    }
    if (!line.empty()) ++row;
    // The 22nd row leaves row at 22 and passes; the 23rd makes it 23 and is reported under that
    // number.
    if (row > CaveHeight) {
      sink_.ReportWarning(WarningCode::kCaveTooHigh, Place(),
                          "row " + std::to_string(row) + " is past the 22 rows");
    }
  }
}

}  // namespace cavalith
