// The index page of a collection: one entry per converted game, linked to the game's page,
// written from the index template as the page is written from its template.
#ifndef CAVALITH_HTML_INDEX_PAGE_H_
#define CAVALITH_HTML_INDEX_PAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/output_files.h"
#include "cavefile/game_info.h"
#include "html/html_structure.h"
#include "report/message_sink.h"
#include "settings/preferences.h"

namespace cavalith {

// Name of the index page in the working directory (or in the output folder).
inline constexpr const char* kIndexFileName = "index.html";

// What the index says of one converted game.
struct IndexEntry {
  GameInfoRecord GameInfo;
  int32_t CavesRead = 0;
  // The names of the caves read, in order; a cave without a name as its type and number
  // ("Cave 7", "Intermission 8").
  std::vector<std::string> CaveNames;
  std::string PageFile;  // the game's page, as a path from the index's folder
  std::string Picture;   // its first picture, likewise; empty: none
};

// The folder part of a game's page (without its closing separator), as the index groups the
// games: "" for a page in the index's own folder.
std::string IndexFolder(const IndexEntry& game);

// The order in which the index lists games: as given; or, grouped (a template that heads the
// folders with [FolderHeading]), folder by folder, the index's own folder first and the others
// in natural order of their paths, the games of a folder in natural order of their pages'
// names. Indexes into games.
std::vector<size_t> IndexOrder(const std::vector<IndexEntry>& games, bool grouped);

// Writes the index page index_file from its template: the head part with the keywords of the
// first game, the game part once per game in the order of IndexOrder (grouped when the game part
// holds [FolderHeading]), and the tail part as it stands. Error 24 when the index cannot be made
// or written (or is one of the run's input files); warning 5, at its line of the template, for
// every unknown keyword met.
void WriteIndexPage(const std::vector<IndexEntry>& games, const SettingsRecord& settings,
                    const HtmlStructureRecord& structure, const std::string& index_file,
                    RunFiles& files, MessageSink& sink);

// Where a game stands in the index: its [GameNumber], and whether it is the first of its folder
// there (its [FolderHeading] is written).
struct IndexPlace {
  int32_t Number = 1;
  bool FirstOfFolder = true;
};

// The text of one part of the index template for game at its place, every keyword expanded; warning
// 5 for an unknown one. part_line: the template line on which the part starts.
std::string ExpandIndexPart(const std::string& part, int64_t part_line, const IndexEntry& game,
                            IndexPlace at, const SettingsRecord& settings, MessageSink& sink);

}  // namespace cavalith

#endif  // CAVALITH_HTML_INDEX_PAGE_H_
