// HTML page: the page that lists every cave and level, written from the template.
#ifndef CAVALITH_HTML_HTML_PAGE_H_
#define CAVALITH_HTML_HTML_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/output_files.h"
#include "cavefile/cave_table.h"
#include "html/html_structure.h"
#include "plan/run_plan.h"
#include "report/message_sink.h"
#include "settings/preferences.h"

namespace cavalith {

// Writes the page of the plan from the template: the head part, the cave part for every
// listed cave and level in the order of LevelMode, and the tail part, with "Writing HTML
// file... " and "Done." on the console and "HTML output file written." in the log.
// Error 24; warning 5 for every unknown keyword met.
void WriteHtmlPage(const Game& game, const SettingsRecord& settings,
                   const HtmlStructureRecord& structure, const RunPlan& plan, RunFiles& files,
                   MessageSink& sink);

// The page in progress, part by part.
class HtmlPageWriter {
 public:
  HtmlPageWriter(const Game& game, const SettingsRecord& settings,
                 const HtmlStructureRecord& structure, const RunPlan& plan, MessageSink& sink);
  ~HtmlPageWriter();
  HtmlPageWriter(const HtmlPageWriter&) = delete;
  HtmlPageWriter& operator=(const HtmlPageWriter&) = delete;

  // Begins the page (an output of files) and writes the head part (keywords of the first
  // cave's first level) and EmptyLinesAfterTitle line-break lines. Error 24 when the page cannot
  // be made or written, or when its name is one of the run's input files.
  void WriteHtmlHead(RunFiles& files);
  // Writes the cave part for one cave and level, then EmptyLinesAfterIntermission or
  // EmptyLinesAfterCave line-break lines. Error 24 when the write fails.
  void WriteHtmlCave(int32_t cave, int32_t level);
  // Writes the tail part unchanged and puts the page in place. Error 24 when that fails.
  void WriteHtmlTail();
  // Writes the value of the keyword that starts at position of part (just after its "["), and
  // moves position past its "]". Warning 5 for an unknown keyword; a keyword with no "]" after
  // it runs to the end of the part.
  void ExpandKeyword(int32_t cave, int32_t level, const std::string& part, size_t& position);

 private:
  // The part rule of the head and cave parts: every "[" opens a keyword, every other character
  // is written as it stands. The part starts on the template's line first_line.
  void WritePart(const std::string& part, int64_t first_line, int32_t cave, int32_t level);
  // Writes the value of a known keyword (an index into the keyword table) when its condition
  // holds.
  void WriteKeywordValue(int keyword_index, int32_t cave, int32_t level);
  // Writes a text of the cave file as HTML character data (AppendHtmlText), in pieces, each
  // flushed once the gathered text is large, so a Remark of many megabytes is never copied whole.
  void WriteText(const std::string& text);
  void WriteNumber(int32_t value);
  // The page refers to a picture as AppendPictureName names it, without its folder part: the page
  // lies in the same folder as its pictures.
  void WritePictureName(const std::string& picture_file_name);
  // A count of 0 or less writes none.
  void WriteLineBreaks(int32_t count);
  // Warning 5, placed at the keyword's line of the template.
  void WarnUnknownKeyword(const std::string& what);
  // Writes the collected text of a part to the page; error 24 when the write fails.
  void FlushPageText();
  [[noreturn]] void PageFailed();

  const Game& game_;
  const SettingsRecord& settings_;
  const HtmlStructureRecord& structure_;
  const RunPlan& plan_;
  MessageSink& sink_;
  std::unique_ptr<OutputFile> page_;  // from WriteHtmlHead to WriteHtmlTail
  // The text of the part being written; it goes to the file in one write when the part is done.
  std::string page_text_;
  int64_t keyword_line_ = 0;  // the template line of the keyword being expanded
  int32_t cave_number_ = 0;   // the cave whose part is written, from 1; 0: the head
};

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_PAGE_H_
