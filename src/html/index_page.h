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

// Name of the index page in the working directory.
inline constexpr const char* kIndexFileName = "index.html";

// What the index says of one converted game.
struct IndexEntry {
  GameInfoRecord GameInfo;
  int32_t CavesRead = 0;
  std::string PageFile;  // the game's page, as the run named it (folder part and all)
  std::string Picture;   // its first picture, likewise; empty: none
};

// Writes the index page from its template: the head part with the keywords of the first game,
// the game part once per game in the order given, and the tail part as it stands. Error 24 when
// the index cannot be made or written (or is one of the run's input files); warning 5, at its
// line of the template, for every unknown keyword met.
void WriteIndexPage(const std::vector<IndexEntry>& games, const SettingsRecord& settings,
                    const HtmlStructureRecord& structure, RunFiles& files, MessageSink& sink);

// The text of one part of the index template for game, whose [GameNumber] is number, every
// keyword expanded; warning 5 for an unknown one. part_line: the template line on which the part
// starts.
std::string ExpandIndexPart(const std::string& part, int64_t part_line, const IndexEntry& game,
                            int32_t number, const SettingsRecord& settings, MessageSink& sink);

}  // namespace cavalith

#endif  // CAVALITH_HTML_INDEX_PAGE_H_
