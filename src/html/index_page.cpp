// The index page of a collection.
#include "html/index_page.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "html/html_text.h"
#include "report/fault.h"

namespace cavalith {

namespace {

// The keywords of the index besides the game keywords (FindGameKeyword).
enum class IndexKeyword {
  Caves,
  PageFile,
  Picture,
  GameNumber,
};

struct IndexKeywordName {
  std::string_view name;
  IndexKeyword keyword;
};

// Matched exactly and case-sensitively.
constexpr IndexKeywordName kIndexKeywords[] = {
    {"Caves", IndexKeyword::Caves},
    {"PageFile", IndexKeyword::PageFile},
    {"Picture", IndexKeyword::Picture},
    {"GameNumber", IndexKeyword::GameNumber},
};

// Writes the value of a keyword of the index; false for an unknown one.
bool AppendKeywordValue(std::string& out, std::string_view name, const IndexEntry& game,
                        int32_t number, const SettingsRecord& settings) {
  if (const std::optional<GameKeyword> keyword = FindGameKeyword(name)) {
    if (const std::string* text = GameKeywordText(*keyword, game.GameInfo)) {
      AppendHtmlText(out, *text);
    } else {
      out += GameKeywordNumber(*keyword, game.GameInfo, settings);
    }
    return true;
  }
  const auto known = std::find_if(std::begin(kIndexKeywords), std::end(kIndexKeywords),
                                  [&](const IndexKeywordName& k) { return k.name == name; });
  if (known == std::end(kIndexKeywords)) return false;
  switch (known->keyword) {
    // The caves read, which are the caves pictured.
    case IndexKeyword::Caves: out += std::to_string(game.CavesRead); break;
    // Paths from the index, which lies in the working directory, as the run named the files.
    case IndexKeyword::PageFile: AppendUrlPath(out, game.PageFile, true); break;
    case IndexKeyword::Picture:
      if (!game.Picture.empty()) {
        AppendPictureName(out, game.Picture, settings.FormatPicsInHTML, true);
      }
      break;
    case IndexKeyword::GameNumber: out += std::to_string(number); break;
  }
  return true;
}

}  // namespace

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
      known = AppendKeywordValue(out, keyword, game, number, settings);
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

void WriteIndexPage(const std::vector<IndexEntry>& games, const SettingsRecord& settings,
                    const HtmlStructureRecord& structure, RunFiles& files, MessageSink& sink) {
  if (games.empty()) return;
  OutputFile index(files, kIndexFileName);
  const auto write = [&](const std::string& text) {
    if (!index.Write(text.data(), text.size())) {
      Raise(ErrorCode::kPageFailed, FileFaultPlace(kIndexFileName, index.Reason()));
    }
  };
  if (!index.ok()) Raise(ErrorCode::kPageFailed, FileFaultPlace(kIndexFileName, index.Reason()));
  write(ExpandIndexPart(structure.HtmlHeadPart, structure.HtmlHeadLine, games.front(), 1, settings,
                        sink));
  for (size_t i = 0; i < games.size(); ++i) {
    write(ExpandIndexPart(structure.HtmlCavePart, structure.HtmlCaveLine, games[i],
                          static_cast<int32_t>(i + 1), settings, sink));
  }
  write(structure.HtmlTailPart);
  if (!index.Commit()) {
    Raise(ErrorCode::kPageFailed, FileFaultPlace(kIndexFileName, index.Reason()));
  }
}

}  // namespace cavalith
