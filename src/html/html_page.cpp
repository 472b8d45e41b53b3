// HTML page: the template's parts written with their keywords expanded.
#include "html/html_page.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "base/output_files.h"
#include "base/platform.h"
#include "base/run_names.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "html/html_structure.h"
#include "picture/picture_order.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

// The page in progress, from WriteHtmlHead to WriteHtmlTail.
std::FILE* page_file = nullptr;
// The template line of the keyword being expanded, for the detail line of warning 5.
int64_t keyword_line = 0;
// The text of the part being written; it goes to the file in one write when the part is done.
std::string page_text;

// Writes bytes to the page; error 24 when the write fails.
void WritePageBytes(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), page_file) != bytes.size()) {
    page_file = nullptr;
    page_text.clear();
    OutputFileFailed();
  }
}

// Writes the collected text of a part to the page; error 24 when the write fails.
void FlushPageText() {
  if (page_file == nullptr) return;
  WritePageBytes(page_text);
  page_text.clear();
}

// Page text gathered beyond this size goes to the file at once: the counts of line-break lines
// reach two billion, ten gigabytes of page that must not be gathered in memory first.
constexpr size_t kPageTextLimit = size_t{1} << 16;

// Writes a text of the cave file as HTML character data, so that it shows as it stands and can
// neither add markup nor end an attribute's value: "&", "<", ">", '"' and "'" become character
// references, every other byte passes unchanged. The text goes in pieces, each flushed once the
// gathered text is large, so a Remark of many megabytes is never copied whole.
void WriteText(const std::string& text) {
  size_t position = 0;
  while (position < text.size()) {
    // At most one buffer's worth at a time.
    const std::string_view piece = std::string_view(text).substr(position, kPageTextLimit);
    const size_t special = std::min(piece.find_first_of("&<>\"'"), piece.size());
    page_text.append(piece.substr(0, special));
    position += special;
    if (special < piece.size()) {
      switch (piece[special]) {
        case '&': page_text += "&amp;"; break;
        case '<': page_text += "&lt;"; break;
        case '>': page_text += "&gt;"; break;
        case '"': page_text += "&quot;"; break;
        default: page_text += "&#39;"; break;
      }
      ++position;
    }
    if (page_file != nullptr && page_text.size() >= kPageTextLimit) FlushPageText();
  }
}

// A count of 0 or less writes none.
void WriteLineBreaks(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    page_text += "<br>\n";
    if (page_text.size() >= kPageTextLimit) FlushPageText();
  }
}

// The part rule of the head and cave parts: every "[" opens a keyword, every other character is
// written as it stands. The part starts on the template's line first_line.
void WritePart(const std::string& part, int64_t first_line, int32_t cave, int32_t level) {
  size_t position = 0;
  size_t counted = 0;  // the line ends before here are in keyword_line
  keyword_line = first_line;
  while (position < part.size()) {
    size_t bracket = part.find('[', position);
    if (bracket == std::string::npos) bracket = part.size();
    page_text.append(part, position, bracket - position);
    position = bracket;
    if (position < part.size()) {
      keyword_line += std::count(part.begin() + static_cast<std::ptrdiff_t>(counted),
                                 part.begin() + static_cast<std::ptrdiff_t>(position), '\n');
      counted = position;
      ++position;  // past the "["
      ExpandKeyword(cave, level, part, position);
    }
  }
}

void WriteNumber(int32_t value) { page_text += std::to_string(value); }

// Writes a name as a URL path: every byte but the letters, the digits and "-", ".", "_", "~"
// is written as "%" and two capital hex digits, so that "#", "%", "?", a blank or a quote in a
// name neither breaks the link nor ends its attribute. A name's bytes are encoded as they
// stand, UTF-8 or not.
void WriteUrlPath(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      page_text += ch;
    } else {
      page_text += '%';
      page_text += kHex[byte >> 4];
      page_text += kHex[byte & 0x0F];
    }
  }
}

// The page refers to a picture by its file name with the last three characters (the "bmp" of
// ".bmp") replaced by FormatPicsInHTML, so that pictures converted after the run keep their
// names. "bmp", the default, names the picture as it was written, also when it is a PNG. The
// folder part is left out: the page lies in the same folder as its pictures.
void WritePictureName(const std::string& picture_file_name) {
  const size_t start = FileNamePartStart(picture_file_name);
  const std::string_view name(picture_file_name);
  if (Settings.FormatPicsInHTML == "bmp" && picture_file_name.size() > start) {
    WriteUrlPath(name.substr(start));
    return;
  }
  const size_t end = picture_file_name.size() >= start + 3 ? picture_file_name.size() - 3 : start;
  WriteUrlPath(name.substr(start, end - start));
  WriteUrlPath(Settings.FormatPicsInHTML);
}

enum class Keyword {
  GameName,
  Author,
  Date,
  WWW,
  GraphicsSet,
  CharacterSet,
  Levels,
  Caves,
  GameRemark,
  GameDescription,
  Filename,
  Screen,
  Level,
  Type,
  Delay,
  DiamondsRequired,
  DiamondValue,
  BonusDiamondValue,
  CaveName,
  Time,
  SlimePermeability,
  AmoebaTime,
  MagicWallTime,
  CaveRemark,
  CaveDescription,
  PictureWidth,
  PictureHeight,
};

struct KeywordName {
  std::string_view name;
  Keyword keyword;
};

// Matched exactly and case-sensitively, in this order.
constexpr KeywordName kKeywords[] = {
    {"GameName", Keyword::GameName},
    {"Author", Keyword::Author},
    {"Date", Keyword::Date},
    {"WWW", Keyword::WWW},
    {"GraphicsSet", Keyword::GraphicsSet},
    {"CharacterSet", Keyword::CharacterSet},
    {"Levels", Keyword::Levels},
    {"Caves", Keyword::Caves},
    {"GameRemark", Keyword::GameRemark},
    {"GameDescription", Keyword::GameDescription},
    {"Filename", Keyword::Filename},
    {"Screen", Keyword::Screen},
    {"Level", Keyword::Level},
    {"Type", Keyword::Type},
    {"Delay", Keyword::Delay},
    {"DiamondsRequired", Keyword::DiamondsRequired},
    {"DiamondValue", Keyword::DiamondValue},
    {"BonusDiamondValue", Keyword::BonusDiamondValue},
    {"CaveName", Keyword::CaveName},
    {"Time", Keyword::Time},
    {"SlimePermeability", Keyword::SlimePermeability},
    {"AmoebaTime", Keyword::AmoebaTime},
    {"MagicWallTime", Keyword::MagicWallTime},
    {"CaveRemark", Keyword::CaveRemark},
    {"CaveDescription", Keyword::CaveDescription},
    {"PictureWidth", Keyword::PictureWidth},
    {"PictureHeight", Keyword::PictureHeight},
};

// Writes the value of a known keyword when its condition holds.
void WriteKeywordValue(Keyword keyword, int32_t cave, int32_t level) {
  const CaveRecord& c = CaveTable[cave];
  switch (keyword) {
    case Keyword::GameName: WriteText(GameInfo.GameName); break;
    case Keyword::Author: WriteText(GameInfo.Author); break;
    case Keyword::Date: WriteText(GameInfo.Date); break;
    case Keyword::WWW: WriteText(GameInfo.WWW); break;
    case Keyword::GraphicsSet: WriteText(GameInfo.GraphicsSet); break;
    case Keyword::CharacterSet: WriteText(GameInfo.CharacterSet); break;
    case Keyword::Levels:
      if (GameInfo.Levels > 0) WriteNumber(GameInfo.Levels);
      break;
    case Keyword::Caves:
      if (GameInfo.Caves > 0) WriteNumber(GameInfo.Caves);
      break;
    case Keyword::GameRemark: WriteText(GameInfo.GameRemark); break;
    case Keyword::GameDescription: WriteText(GameInfo.GameDescription); break;
    case Keyword::Filename: WritePictureName(c.PictureFileName[level]); break;
    case Keyword::Screen: WriteNumber(cave + 1); break;
    case Keyword::Level:
      if (GameInfo.Levels > 1) WriteNumber(level + 1);
      break;
    case Keyword::Type: page_text += c.Intermission ? "Intermission" : "Cave"; break;
    case Keyword::Delay:
      if (c.CaveDelay >= 0) WriteNumber(c.CaveDelay);
      break;
    case Keyword::DiamondsRequired: WriteNumber(c.DiamondsRequired[level]); break;
    case Keyword::DiamondValue: WriteNumber(c.DiamondValue); break;
    case Keyword::BonusDiamondValue: WriteNumber(c.BonusDiamondValue); break;
    case Keyword::CaveName: WriteText(c.CaveName); break;
    case Keyword::Time: WriteNumber(c.CaveTime[level]); break;
    case Keyword::SlimePermeability: WriteText(c.SlimePermeability); break;
    case Keyword::AmoebaTime:
      if (c.AmoebaTime >= 0) WriteNumber(c.AmoebaTime);
      break;
    case Keyword::MagicWallTime:
      if (c.MagicWallTime >= 0) WriteNumber(c.MagicWallTime);
      break;
    case Keyword::CaveRemark: WriteText(c.CaveRemark); break;
    case Keyword::CaveDescription: WriteText(c.CaveDescription); break;
    // The pixel size of every picture, so that a page can size its images before they load.
    case Keyword::PictureWidth: page_text += std::to_string(Settings.PictureWidth); break;
    case Keyword::PictureHeight: page_text += std::to_string(Settings.PictureHeight); break;
  }
}

// Warning 5, placed at the keyword's line of the template.
void WarnUnknownKeyword(const std::string& what) {
  MessagePlace.File = kHtmlStructureFileName;
  HoldLine(keyword_line);
  ReportWarning(5, what);
}

}  // namespace

void ExpandKeyword(int32_t cave, int32_t level, const std::string& part, size_t& position) {
  size_t close = part.find(']', position);
  if (close == std::string::npos) {
    // No "]" before the end of the part: the rest of the part is one unknown keyword.
    std::string rest = "[";
    rest.append(part, position, kDetailTextLength + 1);
    position = part.size();
    WarnUnknownKeyword(Quoted(rest) + " has no closing \"]\"");
    return;
  }
  std::string_view keyword(part.data() + position, close - position);
  position = close + 1;
  for (const KeywordName& k : kKeywords) {
    if (k.name == keyword) {
      WriteKeywordValue(k.keyword, cave, level);
      return;
    }
  }
  std::string bracketed = "[";
  bracketed += keyword.substr(0, kDetailTextLength + 1);  // the rest is cut anyway
  WarnUnknownKeyword(Quoted(bracketed + "]") + " is no keyword");
}

void WriteHtmlHead() {
  page_file = BeginOutputFile(BaseName + ".html", kErrorPageFailed);
  page_text.clear();
  WritePart(HtmlStructure.HtmlHeadPart, HtmlStructure.HtmlHeadLine, 0, 0);
  WriteLineBreaks(Settings.EmptyLinesAfterTitle);
  FlushPageText();
}

void WriteHtmlCave(int32_t cave, int32_t level) {
  MessagePlace.Cave = cave + 1;
  WritePart(HtmlStructure.HtmlCavePart, HtmlStructure.HtmlCaveLine, cave, level);
  MessagePlace.Cave = 0;
  WriteLineBreaks(CaveTable[cave].Intermission ? Settings.EmptyLinesAfterIntermission
                                               : Settings.EmptyLinesAfterCave);
  FlushPageText();
}

void WriteHtmlTail() {
  page_text += HtmlStructure.HtmlTailPart;
  FlushPageText();
  page_file = nullptr;
  FinishOutputFile();
}

void WriteHtmlPage() {
  ReadHtmlStructure();
  ConsoleWrite("Writing HTML file... ");
  WriteHtmlHead();
  // The levels that have pictures: LevelMode 2 lists each cave's levels together, 1 each
  // level's caves.
  const LevelOrder order =
      Settings.LevelMode == 2 ? LevelOrder::kCavesFirst : LevelOrder::kLevelsFirst;
  for (const CaveLevel& at : PicturedLevels(order)) WriteHtmlCave(at.Cave, at.Level);
  WriteHtmlTail();
  ConsoleWriteLine("Done.");
  LogWriteLine("HTML output file written.");
}

void ResetHtmlPage() {
  page_file = nullptr;  // the output unit owns the file
  page_text.clear();
}

}  // namespace cavalith
