// Map section: a cave drawn as text, one line per row and one character per cell.
#include <algorithm>
#include <string>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/reader_notices.h"

namespace cavalith {

void CaveFileReader::NoticeMapLine(const std::string& line, int64_t row, MapNotices& map) {
  if (map.tag_met) return;  // what follows is no map the author meant
  if (line.empty()) {
    if (row <= CaveHeight) {
      Notice(NoticeCode::kMapEmptyLine,
             "an empty line in the map, which the reader skips: the rows after it close up");
    }
    return;
  }
  if (IsTag(line, kCaveEndTag) || IsTag(line, kCaveTag)) {
    map.tag_met = true;
    Notice(NoticeCode::kUnclosedSection,
           Quoted(line) + " inside the map: its \"[/map]\" is missing, and the map runs on");
    return;
  }
  if (row >= CaveHeight) {
    if (row == CaveHeight) {
      Notice(NoticeCode::kMapTooTall,
             "the map has more than 22 rows: the rows from this one on are dropped");
    }
    return;
  }
  // A line meant as something else is named as that, and its cells are not named again.
  if (LooksLikeTag(line, kMapEndTag)) {
    Notice(NoticeCode::kNotATag, Quoted(line) +
                                     " is not the tag [/map]: it is read as a map row; a tag is a "
                                     "whole line in one of its three spellings");
    return;
  }
  if (NearTag(line) == &kMapEndTag) {
    Notice(NoticeCode::kUnknownTag,
           Quoted(line) +
               " is no tag the reader knows, and it reads the line as a map row: did "
               "you mean [/map]?");
    return;
  }
  if (line.find('=') != std::string::npos && StartsWithCommand(line)) {
    Notice(NoticeCode::kMisplacedCommand,
           Quoted(line) +
               " in the map draws nothing: it is read as a map row, each character a "
               "cell; object commands act only between [objects] and [/objects]");
    return;
  }
  NoticeMapCells(line, row, map);
}

void CaveFileReader::NoticeMapCells(const std::string& line, int64_t row, MapNotices& map) {
  const size_t width = CaveWidth;
  // Each byte of the row's first 40 is a cell; the author counts characters.
  const size_t characters = CharacterCount(line);
  // The characters are looked at one by one only as far as a notice needs: the unknown ones
  // among the cells, the 41st (where a row too wide is cut) and the one past the first row's
  // length.
  const size_t needed = map.unknown ? std::max(width + 1, map.first_length + 1)
                                    : std::max(width, map.first_length) + 1;
  size_t counted = 0;
  size_t cut_at = line.size();    // where the 41st character begins
  size_t extra_at = line.size();  // where the characters past the first row's length begin
  if (characters == line.size() && !map.unknown) {  // ASCII: a character a byte
    cut_at = std::min(width, line.size());
    if (row > 0) extra_at = std::min(map.first_length, line.size());
    counted = needed;
  }
  for (size_t at = 0; at < line.size() && counted < needed;) {
    const size_t length = CharacterLength(line, at);
    ++counted;
    ItemCode item;
    if (map.unknown && at < width && !(length == 1 && FindMapChar(line[at], item))) {
      const std::string_view ch = std::string_view(line).substr(at, length);
      std::string text =
          Quoted(ch) + " in column " + std::to_string(counted) + " is no map character: ";
      if (length == 1) {
        text += "Space is put there";
      } else {
        text += "its " + std::to_string(length) + " bytes are read as " + std::to_string(length) +
                " cells of Space";
        if (line.size() > width && characters <= width) {
          text += ", which push the row past 40 cells: its cells past the 40th are not read";
        }
      }
      Notice(NoticeCode::kMapChar, text, 0, static_cast<int32_t>(at + 1));
    }
    at += length;
    if (counted == width) cut_at = at;
    if (counted == map.first_length && row > 0) extra_at = at;
  }
  if (characters > width) {
    Notice(NoticeCode::kMapTooWide,
           "map row " + std::to_string(row + 1) + " has " + std::to_string(characters) +
               " characters: those past the 40th are not read",
           0, static_cast<int32_t>(cut_at + 1));
    if (row == 0) map.first_length = width;
    return;  // one finding: its length against the first row's is no second mistake
  }
  if (row == 0) {
    map.first_length = characters;
    return;
  }
  if (characters == map.first_length) return;
  const char* what = characters < map.first_length ? ": the cells it lacks keep steel wall"
                                                   : ": its extra cells show";
  Notice(NoticeCode::kMapRagged,
         "map row " + std::to_string(row + 1) + " has " + std::to_string(characters) +
             " characters, the first row " + std::to_string(map.first_length) + what,
         0, static_cast<int32_t>(extra_at + 1));
}

void CaveFileReader::ReadMapSection(int32_t cave) {
  const int32_t levels = Levels();
  LevelGrid(&cells)[MaxLevels] = game_->CaveCells[cave];
  int64_t row = 0;  // counts on past the grid, for warning 2
  MapNotices map_notices;
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kMapEndTag)) return;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kMapEndTagNotFound, kEndOfFile);
    map_notices.unknown = false;
    if (row < CaveHeight) {
      // Only the first 40 characters of a row are cells; the rest is not even converted.
      const size_t length = line.size() < static_cast<size_t>(CaveWidth) ? line.size() : CaveWidth;
      for (size_t column = 0; column < length; ++column) {
        // Looked up once for all the levels; an unknown character is reported for each.
        ItemCode item = Space;
        if (!FindMapChar(line[column], item)) {
          map_notices.unknown = true;
          for (int32_t level = 0; level < levels; ++level) {
            item = ItemFromMapChar(line[column], static_cast<int32_t>(column + 1));
          }
        }
        for (int32_t level = 0; level < levels; ++level) cells[level][row][column] = item;
      }
    }
    if (notices_) NoticeMapLine(line, row, map_notices);
    if (line.size() > static_cast<size_t>(CaveWidth)) {
      sink_.ReportWarning(
          WarningCode::kCaveTooWide, Place(),
          "row " + std::to_string(row + 1) + " has " + std::to_string(line.size()) + " characters");
    }
    if (!line.empty()) ++row;
    if (row > CaveHeight) {
      sink_.ReportWarning(WarningCode::kCaveTooHigh, Place(),
                          "row " + std::to_string(row) + " is past the 22 rows");
    }
  }
}

}  // namespace cavalith
