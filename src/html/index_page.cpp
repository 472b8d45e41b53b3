// The index page of a collection.
#include "html/index_page.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "base/natural_order.h"
#include "base/platform.h"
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
  CaveNames,
  Folder,
  FolderHeading,
  FirstPicture,
};

// The table of these is searched by name, so unlike kGameKeywords its rows may stand in any order;
// an enumerator without a row can never be matched.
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
    {"CaveNames", IndexKeyword::CaveNames},
    {"Folder", IndexKeyword::Folder},
    {"FolderHeading", IndexKeyword::FolderHeading},
    {"FirstPicture", IndexKeyword::FirstPicture},
};

// The folder as the index names it: "." for the index's own.
void AppendFolderText(std::string& out, const IndexEntry& game) {
  const std::string folder = IndexFolder(game);
  AppendHtmlText(out, folder.empty() ? std::string(".") : folder);
}

// Writes the value of a keyword of the index; false for an unknown one.
bool AppendKeywordValue(std::string& out, std::string_view name, const IndexEntry& game,
                        IndexPlace at, const SettingsRecord& settings) {
  // Game keywords are tried first, so a name present in both tables would get the game's meaning.
  // A null text means a number, whose digits need no escaping.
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
  // Nothing has been added to out at this point, so an unknown keyword leaves no trace in the
  // page.
  if (known == std::end(kIndexKeywords)) return false;
  switch (known->keyword) {
    // The caves read, which are the caves pictured.
    case IndexKeyword::Caves: out += std::to_string(game.CavesRead); break;
    // Paths from the index, which lies in the working directory, as the run named the files.
    case IndexKeyword::PageFile: AppendUrlPath(out, game.PageFile, true); break;
    case IndexKeyword::Picture:
      // A game without a picture writes nothing, yet the keyword still counts as known and brings
      // no warning.
      if (!game.Picture.empty()) {
        AppendPictureName(out, game.Picture, settings.FormatPicsInHTML, true);
      }
      break;
    case IndexKeyword::GameNumber: out += std::to_string(at.Number); break;
    case IndexKeyword::CaveNames:
      for (size_t i = 0; i < game.CaveNames.size(); ++i) {
        // The comma goes before every name but the first, so two caves give "A, B" and an empty
        // list gives nothing.
        if (i > 0) out += ", ";
        AppendHtmlText(out, game.CaveNames[i]);
      }
      break;
    case IndexKeyword::Folder: AppendFolderText(out, game); break;
    // The heading once, before the first game of its folder.
    case IndexKeyword::FolderHeading:
      if (at.FirstOfFolder) {
        out += "<h2 class=\"folder\">";
        AppendFolderText(out, game);
        out += "</h2>\n";
      }
      break;
    // The whole picture element, or nothing for a game without a picture.
    case IndexKeyword::FirstPicture:
      if (!game.Picture.empty()) {
        out += "<img src=\"";
        AppendPictureName(out, game.Picture, settings.FormatPicsInHTML, true);
        out += "\" width=\"" + std::to_string(settings.PictureWidth) + "\" height=\"" +
               std::to_string(settings.PictureHeight) + "\" alt=\"First cave of ";
        // Escaping also covers the quotes, so a game name containing '"' cannot end the alt
        // attribute early.
        AppendHtmlText(out, game.GameInfo.GameName);
        out += "\" loading=\"lazy\" decoding=\"async\">";
      }
      break;
  }
  return true;
}

}  // namespace

std::string IndexFolder(const IndexEntry& game) {
  const size_t start = FileNamePartStart(game.PageFile);
  // start is just after the separator, so start - 1 drops it: for "maps/a.html" start is 5 and the
  // folder is "maps". The test for 0 keeps the subtraction from wrapping.
  return start == 0 ? std::string() : game.PageFile.substr(0, start - 1);
}

std::vector<size_t> IndexOrder(const std::vector<IndexEntry>& games, bool grouped) {
  // Holds indexes rather than entries, so that sorting moves small numbers and games itself stays
  // as given.
  std::vector<size_t> order(games.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!grouped) return order;
  std::vector<std::string> folders;
  // Worked out once per game, since the comparison below runs many times. It is indexed by the
  // game's position in games, not by its place in order.
  for (const IndexEntry& game : games) folders.push_back(IndexFolder(game));
  // Stable, so pages whose folder and name compare as equal keep the order in which they were
  // given.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (folders[a] != folders[b]) return NaturalLess(folders[a], folders[b]);
    const std::string& page_a = games[a].PageFile;
    const std::string& page_b = games[b].PageFile;
    // The folders are equal here, so only the file-name parts decide; the views avoid copying a
    // string for each comparison.
    return NaturalLess(std::string_view(page_a).substr(FileNamePartStart(page_a)),
                       std::string_view(page_b).substr(FileNamePartStart(page_b)));
  });
  return order;
}

std::string ExpandIndexPart(const std::string& part, int64_t part_line, const IndexEntry& game,
                            IndexPlace at, const SettingsRecord& settings, MessageSink& sink) {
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
    // Set to the "[" and not past the keyword, so a line end between the brackets is still counted
    // for the next keyword.
    counted = position;
    ++position;  // past the "["
    std::string_view keyword;
    std::string what;
    bool known = false;
    // On failure position is already at the end of the part and what is filled in, so the warning
    // below is reported once and the loop ends.
    if (TakeKeyword(part, position, keyword, what)) {
      known = AppendKeywordValue(out, keyword, game, at, settings);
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
                    const HtmlStructureRecord& structure, const std::string& index_file,
                    RunFiles& files, MessageSink& sink) {
  // Returns before the output file is created, so an empty collection gets no index. The head part
  // below also relies on there being a first game.
  if (games.empty()) return;
  OutputFile index(files, index_file);
  const auto write = [&](const std::string& text) {
    if (!index.Write(text.data(), text.size())) {
      Raise(ErrorCode::kPageFailed, FileFaultPlace(index_file, FailureReason(index.failure())));
    }
  };
  if (!index.ok())
    Raise(ErrorCode::kPageFailed, FileFaultPlace(index_file, FailureReason(index.failure())));
  // Only the literal text in the game part turns grouping on; a [FolderHeading] in the head part
  // alone leaves the games in the given order.
  const std::vector<size_t> order =
      IndexOrder(games, structure.HtmlCavePart.find("[FolderHeading]") != std::string::npos);
  // The first game is the first in listing order, which after grouping need not be games[0]. The
  // empty braces give the default place: number 1, first of its folder.
  write(ExpandIndexPart(structure.HtmlHeadPart, structure.HtmlHeadLine, games[order.front()], {},
                        settings, sink));
  for (size_t i = 0; i < order.size(); ++i) {
    const IndexEntry& game = games[order[i]];
    // The number counts from 1 in listing order. The folder is compared with that of the entry
    // listed just before, so the folders "", "", "maps" give true, false, true. This marks each
    // folder once only because grouping puts its games side by side.
    const IndexPlace place{static_cast<int32_t>(i + 1),
                           i == 0 || IndexFolder(game) != IndexFolder(games[order[i - 1]])};
    write(ExpandIndexPart(structure.HtmlCavePart, structure.HtmlCaveLine, game, place, settings,
                          sink));
  }
  // Not expanded, so bracketed text in the tail reaches the page unchanged and brings no warning.
  write(structure.HtmlTailPart);
  // Comes after the last write, and its failure is raised as the same error as a failed write.
  if (!index.Commit()) {
    Raise(ErrorCode::kPageFailed, FileFaultPlace(index_file, FailureReason(index.failure())));
  }
}

}  // namespace cavalith
