// The index page of a collection.
#include "html/index_page.h"

#include <algorithm>
#include <string_view>

#include "html/html_text.h"
#include "report/fault.h"

namespace cavalith {

namespace {

// A new keyword needs an enumerator here, a row in kIndexKeywords and a case in
// AppendKeywordValue.
enum class IndexKeyword {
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
  PageFile,
  Picture,
  PictureWidth,
  PictureHeight,
  GameNumber,
};

// Pairs the text between the brackets with its enumerator, so the order of the rows need not
// follow the enum.
struct IndexKeywordName {
  std::string_view name;
  IndexKeyword keyword;
};

// Matched exactly and case-sensitively.
constexpr IndexKeywordName kIndexKeywords[] = {
    {"GameName", IndexKeyword::GameName},
    {"Author", IndexKeyword::Author},
    {"Date", IndexKeyword::Date},
    {"WWW", IndexKeyword::WWW},
    {"GraphicsSet", IndexKeyword::GraphicsSet},
    {"CharacterSet", IndexKeyword::CharacterSet},
    {"Levels", IndexKeyword::Levels},
    {"Caves", IndexKeyword::Caves},
    {"GameRemark", IndexKeyword::GameRemark},
    {"GameDescription", IndexKeyword::GameDescription},
    {"PageFile", IndexKeyword::PageFile},
    {"Picture", IndexKeyword::Picture},
    {"PictureWidth", IndexKeyword::PictureWidth},
    {"PictureHeight", IndexKeyword::PictureHeight},
    {"GameNumber", IndexKeyword::GameNumber},
};

// Texts of the cave file go through AppendHtmlText and file names through the URL functions, while
// numbers need no escaping. A new text value must take one of these ways too, or its characters
// could break the markup.
void AppendKeywordValue(std::string& out, IndexKeyword keyword, const IndexEntry& game,
                        int32_t number, const SettingsRecord& settings) {
  const GameInfoRecord& info = game.GameInfo;
  switch (keyword) {
    case IndexKeyword::GameName: AppendHtmlText(out, info.GameName); break;
    case IndexKeyword::Author: AppendHtmlText(out, info.Author); break;
    case IndexKeyword::Date: AppendHtmlText(out, info.Date); break;
    case IndexKeyword::WWW: AppendHtmlText(out, info.WWW); break;
    case IndexKeyword::GraphicsSet: AppendHtmlText(out, info.GraphicsSet); break;
    case IndexKeyword::CharacterSet: AppendHtmlText(out, info.CharacterSet); break;
    // As on the page: nothing when the file gives none.
    case IndexKeyword::Levels:
      if (info.Levels > 0) out += std::to_string(info.Levels);
      break;
    // The caves read, which are the caves pictured.
    case IndexKeyword::Caves: out += std::to_string(game.CavesRead); break;
    case IndexKeyword::GameRemark: AppendHtmlText(out, info.GameRemark); break;
    case IndexKeyword::GameDescription: AppendHtmlText(out, info.GameDescription); break;
    // Paths from the index, which lies in the working directory, as the run named the files.
    case IndexKeyword::PageFile: AppendUrlPath(out, game.PageFile, true); break;
    case IndexKeyword::Picture:
      // A game without a picture leaves the place empty; otherwise AppendPictureName would write
      // the bare format as a name.
      if (!game.Picture.empty()) {
        AppendPictureName(out, game.Picture, settings.FormatPicsInHTML, true);
      }
      break;
    case IndexKeyword::PictureWidth: out += std::to_string(settings.PictureWidth); break;
    case IndexKeyword::PictureHeight: out += std::to_string(settings.PictureHeight); break;
    case IndexKeyword::GameNumber: out += std::to_string(number); break;
  }
}

}  // namespace

// Builds the whole expanded part in memory and returns it, leaving the writing to WriteIndexPage.
// An unknown keyword adds a warning but no text. The number is the game's place in the index, from
// 1.
std::string ExpandIndexPart(const std::string& part, int64_t part_line, const IndexEntry& game,
                            int32_t number, const SettingsRecord& settings, MessageSink& sink) {
  std::string out;
  size_t position = 0;
  size_t counted = 0;  // the line ends before here are in line
  int64_t line = part_line;
  while (position < part.size()) {
    const size_t bracket = std::min(part.find('[', position), part.size());
    out.append(part, position, bracket - position);
    position = bracket;
    if (position == part.size()) break;
    line += std::count(part.begin() + static_cast<std::ptrdiff_t>(counted),
                       part.begin() + static_cast<std::ptrdiff_t>(position), '\n');
    counted = position;
    ++position;  // past the "["
    std::string_view keyword;
    std::string what;
    bool known = false;
    if (TakeKeyword(part, position, keyword, what)) {
      for (const IndexKeywordName& k : kIndexKeywords) {
        if (k.name == keyword) {
          AppendKeywordValue(out, k.keyword, game, number, settings);
          known = true;
          break;
        }
      }
      // When TakeKeyword fails it has already set what for the missing "]", so the text is made
      // here only for a closed but unknown keyword.
      if (!known) what = UnknownKeywordWhat(keyword);
    }
    if (!known) {
      MessagePlace place;
      place.File = kIndexStructureFileName;
      place.Line = line;
      sink.ReportWarning(WarningCode::kUnknownKeyword, place, what);
    }
  }
  return out;
}

// Opens the file, writes the head, one cave part for each game in the order given, and the
// unchanged tail, then commits. Any failure on the way raises the same error, so Commit is reached
// only when all parts were written.
void WriteIndexPage(const std::vector<IndexEntry>& games, const SettingsRecord& settings,
                    const HtmlStructureRecord& structure, RunFiles& files, MessageSink& sink) {
  // With no games no index is opened, and the head below can rely on games.front().
  if (games.empty()) return;
  OutputFile index(files, kIndexFileName);
  // Reports a failed write at once with the file's own reason, so the callers below need no check.
  // It must not be used before index.ok() has been tested.
  const auto write = [&](const std::string& text) {
    if (!index.Write(text.data(), text.size())) {
      Raise(ErrorCode::kPageFailed, FileFaultPlace(kIndexFileName, index.Reason()));
    }
  };
  if (!index.ok()) Raise(ErrorCode::kPageFailed, FileFaultPlace(kIndexFileName, index.Reason()));
  // The head has no game of its own, so its keywords take the values of the first game, with
  // number 1.
  write(ExpandIndexPart(structure.HtmlHeadPart, structure.HtmlHeadLine, games.front(), 1, settings,
                        sink));
  for (size_t i = 0; i < games.size(); ++i) {
    // Each game is expanded and written before the next, so only one game's part is in memory at a
    // time. Index 0 becomes game number 1.
    write(ExpandIndexPart(structure.HtmlCavePart, structure.HtmlCaveLine, games[i],
                          static_cast<int32_t>(i + 1), settings, sink));
  }
  // Written without expansion, so a "[" in the tail stays as it is.
  write(structure.HtmlTailPart);
  if (!index.Commit()) {
    Raise(ErrorCode::kPageFailed, FileFaultPlace(kIndexFileName, index.Reason()));
  }
}

}  // namespace cavalith
