// Objects section: a cave drawn by commands (points, lines, rectangles, rasters and Add=).
//
// Coordinates, counts and steps come from the file unchecked, so a command can name cells far
// outside the grid, billions of them. Each command therefore works out arithmetically (in 64
// bits) which of its cells lie inside the grid and visits only those, in the order of its loops;
// the cells outside are skipped and their item word is not converted for them.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/field_scanning.h"
#include "cavefile/cave_reader.h"
#include "cavefile/cave_table.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/reader_notices.h"

namespace cavalith {

namespace {

// An item word of one command. The word is looked up once; converting it again gives the same
// code, and for an unknown word repeats ItemFromName's warning, just as a fresh conversion of
// every cell and level does.
class CommandItem {
 public:
  // column: where the word begins in its line (bytes from 1), for a check.
  CommandItem(CaveFileReader& reader, std::string word, int32_t column = 0)
      : reader_(reader), word_(std::move(word)), column_(column) {
    known_ = FindItemName(word_, item_);
  }
  // The item of the word that is the rest of args from position on (ReadWordRest); for a check,
  // its column is found past the blanks before it, once the word is known to be unknown.
  static CommandItem Rest(CaveFileReader& reader, const std::string& args, int32_t& position) {
    const size_t start = static_cast<size_t>(position);
    CommandItem item(reader, ReadWordRest(args, position));
    if (!item.known_ && reader.WantsNotices()) {
      size_t at = args.find_first_not_of(' ', start);
      if (at == std::string::npos) at = start;
      item.column_ = reader.value_column() + static_cast<int32_t>(at);
    }
    return item;
  }
  ItemCode Convert() const { return known_ ? item_ : reader_.UnknownItemName(word_, column_); }
  // True for a known word: converting it reports nothing, so converting once is enough.
  bool known() const { return known_; }
  bool empty() const { return word_.empty(); }

 private:
  CaveFileReader& reader_;
  std::string word_;
  int32_t column_;
  ItemCode item_ = Space;
  bool known_ = false;
};

// Indexes first..last (inclusive) of a run of count positions start + i * step, i = 0 ..
// count - 1, that lie in 0 .. size - 1. Empty when first > last.
struct IndexRange {
  int64_t first;
  int64_t last;
};

int64_t FloorDiv(int64_t p, int64_t q) {  // q > 0
  return p >= 0 ? p / q : -((-p + q - 1) / q);
}

int64_t CeilDiv(int64_t p, int64_t q) { return -FloorDiv(-p, q); }  // q > 0

IndexRange InGridIndexes(int64_t start, int64_t step, int64_t count, int64_t size) {
  IndexRange r{0, count - 1};
  if (step == 0) {
    if (start < 0 || start >= size) r.last = -1;
  } else if (step > 0) {
    r.first = std::max(r.first, CeilDiv(-start, step));
    r.last = std::min(r.last, FloorDiv(size - 1 - start, step));
  } else {
    r.first = std::max(r.first, CeilDiv(start - (size - 1), -step));
    r.last = std::min(r.last, FloorDiv(start, -step));
  }
  return r;
}

IndexRange Intersect(IndexRange a, IndexRange b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

int64_t Sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// Draws the item at (x, y), which lies in the grid, into every level.
// The levels of the cave a command draws into, taken once for the command: a command can
// draw thousands of cells.
struct Canvas {
  Canvas(CaveFileReader& reader, int32_t cave)
      : cells(reader.game().CaveCells[cave]), levels(reader.Levels()) {}
  LevelGrid (&cells)[MaxLevels];
  const int32_t levels;
};

// An item word as a command paints it, its code taken once for a known word: kept by value in
// the drawing loops, so that no store into the cells makes the code be read again.
struct Brush {
  explicit Brush(const CommandItem& word)
      : item(&word), known(word.known()), code(word.known() ? word.Convert() : Space) {}
  // The code of a cell painted: for an unknown word converted anew, with its warning.
  ItemCode Paint() const { return known ? code : item->Convert(); }
  const CommandItem* item;
  bool known;
  ItemCode code;
};

void Draw(const Canvas& canvas, Brush brush, int64_t x, int64_t y) {
  const int32_t levels = canvas.levels;
  LevelGrid(&cells)[MaxLevels] = canvas.cells;
  const int32_t row = static_cast<int32_t>(y);
  const int32_t column = static_cast<int32_t>(x);
  for (int32_t level = 0; level < levels; ++level) cells[level][row][column] = brush.Paint();
}

// The two corners or end points of Line=, Rectangle= and FillRect=.
struct Corners {
  int64_t x1, y1, x2, y2;
};

Corners ReadCorners(CaveFileReader& reader, const std::string& args, int32_t& position) {
  Corners c;
  c.x1 = reader.ReadNumberBeforeBlank(args, position);
  c.y1 = reader.ReadNumberBeforeBlank(args, position);
  c.x2 = reader.ReadNumberBeforeBlank(args, position);
  c.y2 = reader.ReadNumberBeforeBlank(args, position);
  return c;
}

// A cell as the detail lines show it: "(3,5)".
std::string Point(int64_t x, int64_t y) {
  std::string text = "(";
  text += std::to_string(x);
  text += ',';
  text += std::to_string(y);
  return text + ")";
}

std::string CornersText(const Corners& c) {
  return "corners " + Point(c.x1, c.y1) + " and " + Point(c.x2, c.y2);
}

bool InGrid(int64_t x, int64_t y) { return x >= 0 && x < CaveWidth && y >= 0 && y < CaveHeight; }

// The notice of a command some of whose cells lie outside the grid.
void NoticeOutside(CaveFileReader& reader) {
  if (reader.WantsNotices()) {
    reader.Notice(NoticeCode::kOutsideCave,
                  "the command names cells outside the 40 x 22 cells, which are skipped", 0,
                  reader.value_column());
  }
}

// Whether a run of count cells keeps fewer than count in the grid.
bool RunsOutside(const IndexRange& in, int64_t count) {
  return count > 0 && in.last - in.first + 1 < count;
}

void DrawPoint(CaveFileReader& reader, int32_t cave, const std::string& args) {
  const Canvas canvas(reader, cave);
  int32_t position = 0;
  const int32_t x = reader.ReadNumberBeforeBlank(args, position);
  const int32_t y = reader.ReadNumberBeforeBlank(args, position);
  const CommandItem item = CommandItem::Rest(reader, args, position);
  if (InGrid(x, y)) {
    Draw(canvas, Brush(item), x, y);
  } else {
    NoticeOutside(reader);
  }
}

void DrawLine(CaveFileReader& reader, int32_t cave, const std::string& args) {
  const Canvas canvas(reader, cave);
  int32_t position = 0;
  const auto [x1, y1, x2, y2] = ReadCorners(reader, args, position);
  const CommandItem item = CommandItem::Rest(reader, args, position);
  const int64_t sx = Sign(x2 - x1);
  const int64_t sy = Sign(y2 - y1);
  const int64_t width = Abs(x2 - x1);
  const int64_t height = Abs(y2 - y1);
  if (x1 != x2 && y1 != y2 && width != height) {
    reader.RaiseHere(ErrorCode::kImpossibleLine, "from " + Point(x1, y1) + " to " + Point(x2, y2) +
                                                     " is neither straight nor diagonal");
  }
  // Horizontal, vertical or diagonal: the cells are (x1 + t * sx, y1 + t * sy), t = 0 .. n.
  const int64_t n = std::max(width, height);
  const IndexRange t =
      Intersect(InGridIndexes(x1, sx, n + 1, CaveWidth), InGridIndexes(y1, sy, n + 1, CaveHeight));
  if (RunsOutside(t, n + 1)) NoticeOutside(reader);
  const Brush brush(item);
  for (int64_t i = t.first; i <= t.last; ++i) Draw(canvas, brush, x1 + i * sx, y1 + i * sy);
}

// Rectangle= (fill null: the outline only) and FillRect=.
void DrawRectangle(CaveFileReader& reader, int32_t cave, const Corners& corners,
                   const CommandItem& border, const CommandItem* fill) {
  const Canvas canvas(reader, cave);
  const auto [x1, y1, x2, y2] = corners;
  const CommandItem* inner = fill == nullptr ? nullptr : (fill->empty() ? &border : fill);
  const Brush border_brush(border);
  const Brush inner_brush(inner != nullptr ? *inner : border);
  if (x1 < 0 || y1 < 0 || x2 >= CaveWidth || y2 >= CaveHeight) NoticeOutside(reader);
  const int64_t first_x = std::max<int64_t>(x1, 0);
  const int64_t last_x = std::min<int64_t>(x2, CaveWidth - 1);
  const int64_t first_y = std::max<int64_t>(y1, 0);
  const int64_t last_y = std::min<int64_t>(y2, CaveHeight - 1);
  if (first_x > last_x || first_y > last_y) return;
  // Known words, the common case: each row of each level is filled in runs of one code.
  if (border_brush.known && (inner == nullptr || inner_brush.known)) {
    for (int32_t level = 0; level < canvas.levels; ++level) {
      for (int64_t y = first_y; y <= last_y; ++y) {
        int32_t* const row = canvas.cells[level][y];
        if (y == y1 || y == y2) {
          std::fill(row + first_x, row + last_x + 1, border_brush.code);
          continue;
        }
        const int64_t inner_first = std::max<int64_t>(first_x, x1 + 1);
        const int64_t inner_last = std::min<int64_t>(last_x, x2 - 1);
        if (inner != nullptr && inner_first <= inner_last) {
          std::fill(row + inner_first, row + inner_last + 1, inner_brush.code);
        }
        if (x1 >= first_x) row[x1] = border_brush.code;
        if (x2 <= last_x) row[x2] = border_brush.code;
      }
    }
    return;
  }
  // Row by row, as the cells lie in memory. The order of the cells changes nothing: a known word
  // gives each cell the same code, an unknown one the same warning at each.
  for (int64_t y = first_y; y <= last_y; ++y) {
    const bool edge_row = y == y1 || y == y2;
    for (int64_t x = first_x; x <= last_x; ++x) {
      if (edge_row || x == x1 || x == x2) {
        Draw(canvas, border_brush, x, y);
      } else if (inner != nullptr) {
        Draw(canvas, inner_brush, x, y);
      }
    }
  }
}

void DrawOutline(CaveFileReader& reader, int32_t cave, const std::string& args) {
  int32_t position = 0;
  const Corners corners = ReadCorners(reader, args, position);
  const CommandItem item = CommandItem::Rest(reader, args, position);
  if (corners.x1 > corners.x2 || corners.y1 > corners.y2) {
    reader.RaiseHere(ErrorCode::kRectangleCorner, CornersText(corners));
  }
  DrawRectangle(reader, cave, corners, item, nullptr);
}

void DrawFilledRectangle(CaveFileReader& reader, int32_t cave, const std::string& args) {
  int32_t position = 0;
  const Corners corners = ReadCorners(reader, args, position);
  const int32_t border_column = reader.value_column() + position;
  const CommandItem border(reader, ReadWordToBlankOrEnd(args, position), border_column);
  const CommandItem fill = CommandItem::Rest(reader, args, position);
  if (corners.x1 > corners.x2 || corners.y1 > corners.y2) {
    reader.RaiseHere(ErrorCode::kFillRectCorner, CornersText(corners));
  }
  DrawRectangle(reader, cave, corners, border, &fill);
}

void DrawRaster(CaveFileReader& reader, int32_t cave, const std::string& args) {
  const Canvas canvas(reader, cave);
  int32_t position = 0;
  const int64_t x = reader.ReadNumberBeforeBlank(args, position);
  const int64_t y = reader.ReadNumberBeforeBlank(args, position);
  int64_t count_x = reader.ReadNumberBeforeBlank(args, position);
  int64_t count_y = reader.ReadNumberBeforeBlank(args, position);
  const int64_t step_x = reader.ReadNumberBeforeBlank(args, position);
  const int64_t step_y = reader.ReadNumberBeforeBlank(args, position);
  const CommandItem item = CommandItem::Rest(reader, args, position);
  // A step of 0 draws the same cell again for every count: held to the grid's size there. For a
  // known word the repeats change nothing (an unknown one is reported at each), so one will do.
  const int64_t repeats_x = item.known() ? 1 : CaveWidth;
  const int64_t repeats_y = item.known() ? 1 : CaveHeight;
  if (step_x == 0) count_x = std::min(count_x, repeats_x);
  if (step_y == 0) count_y = std::min(count_y, repeats_y);
  const IndexRange is = InGridIndexes(x, step_x, count_x, CaveWidth);
  const IndexRange js = InGridIndexes(y, step_y, count_y, CaveHeight);
  if (count_x > 0 && count_y > 0 && (RunsOutside(is, count_x) || RunsOutside(js, count_y))) {
    NoticeOutside(reader);
  }
  const Brush brush(item);
  for (int64_t i = is.first; i <= is.last; ++i) {
    for (int64_t j = js.first; j <= js.last; ++j) {
      Draw(canvas, brush, x + i * step_x, y + j * step_y);
    }
  }
}

void AddNextTo(CaveFileReader& reader, int32_t cave, const std::string& args) {
  int32_t position = 0;
  const int64_t dx = reader.ReadNumberBeforeBlank(args, position);
  const int64_t dy = reader.ReadNumberBeforeBlank(args, position);
  const int32_t searched_column = reader.value_column() + position;
  const CommandItem searched(reader, reader.ReadWordBeforeBlank(args, position), searched_column);
  const CommandItem added = CommandItem::Rest(reader, args, position);
  const int64_t last_row = LastInnerRow(reader.game().CaveTable[cave]);
  const int64_t last_column = LastInnerColumn(reader.game().CaveTable[cave]);
  LevelGrid(&cells)[MaxLevels] = reader.game().CaveCells[cave];
  const int32_t levels = reader.Levels();
  // Rows 1..21 and columns 1..39 are scanned, and the searched word is converted for each.
  if (searched.known()) {
    // A known word converts without a warning, so once is enough; and only the cells whose target
    // lies in the inner area can change anything, so the scan keeps to those.
    const ItemCode wanted = searched.Convert();
    const Brush brush(added);
    const int64_t first_r = std::max<int64_t>(1, 1 - dy);
    const int64_t last_r = std::min<int64_t>(CaveHeight - 1, last_row - dy);
    const int64_t first_c = std::max<int64_t>(1, 1 - dx);
    const int64_t last_c = std::min<int64_t>(CaveWidth - 1, last_column - dx);
    for (int32_t level = 0; level < levels; ++level) {
      // The scan reads the level as it writes it, so items added ahead of it are found again.
      for (int64_t r = first_r; r <= last_r; ++r) {
        const int32_t* const row = cells[level][r];
        int32_t* const target = cells[level][r + dy];  // may be row itself
        for (int64_t c = first_c; c <= last_c; ++c) {
          if (row[c] == wanted) target[c + dx] = brush.Paint();
        }
      }
    }
    return;
  }
  for (int32_t level = 0; level < levels; ++level) {
    for (int32_t r = 1; r < CaveHeight; ++r) {
      for (int32_t c = 1; c < CaveWidth; ++c) {
        const ItemCode wanted = searched.Convert();  // warning 4 each time
        const int64_t target_row = r + dy;
        const int64_t target_column = c + dx;
        if (cells[level][r][c] == wanted && target_row >= 1 && target_row <= last_row &&
            target_column >= 1 && target_column <= last_column) {
          cells[level][target_row][target_column] = added.Convert();
        }
      }
    }
  }
}

struct Command {
  std::string_view keyword;
  std::string_view lower;
  void (*run)(CaveFileReader& reader, int32_t cave, const std::string& args);
};

constexpr Command kCommands[] = {
    {"Point=", "point=", DrawPoint},           {"Line=", "line=", DrawLine},
    {"Rectangle=", "rectangle=", DrawOutline}, {"FillRect=", "fillrect=", DrawFilledRectangle},
    {"Raster=", "raster=", DrawRaster},        {"Add=", "add=", AddNextTo},
};

// The spellings of the commands as the notices name them.
struct CommandKey {
  std::string_view key;
};
constexpr CommandKey kCommandKeys[] = {{"Point="},    {"Line="},   {"Rectangle="},
                                       {"FillRect="}, {"Raster="}, {"Add="}};

// The notices of a line of the section that is no command.
void NoticeOtherLine(CaveFileReader& reader, const std::string& line) {
  // A tag first, then a command written otherwise, then what else the line may be.
  if (WhichTag(line) == nullptr && TagWrittenOtherwise(line) == nullptr && !IsTagShaped(line)) {
    const std::string_view near = NearKey(line, kCommandKeys);
    if (!near.empty()) {
      reader.Notice(NoticeCode::kIgnoredKey,
                    Quoted(line) + " draws nothing: did you mean " + std::string(near) + "?");
      return;
    }
  }
  reader.NoticePassedLine(line, CaveFileReader::LineSpot::kInObjects);
}

// Runs the command of line; false when the line holds none.
bool RunCommand(CaveFileReader& reader, int32_t cave, const std::string& line) {
  for (const Command& command : kCommands) {
    const size_t length = KeyLength(line, command.keyword, command.lower);
    if (length == 0) continue;
    reader.set_value_column(static_cast<int32_t>(length) + 1);
    command.run(reader, cave, line.substr(length));
    return true;
  }
  return false;
}

}  // namespace

bool StartsWithCommand(const std::string& line) {
  for (const Command& command : kCommands) {
    if (KeyLength(line, command.keyword, command.lower) > 0) return true;
  }
  return false;
}

std::string_view CommandWrittenOtherwise(const std::string& line) {
  return NearKey(line, kCommandKeys);
}

void CaveFileReader::ReadObjectsSection(int32_t cave) {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kObjectsEndTag)) return;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kObjectsEndTagNotFound, kEndOfFile);
    if (!RunCommand(*this, cave, line) && notices_) NoticeOtherLine(*this, line);
  }
}

}  // namespace cavalith
