// HTML page: the page that lists every cave and level, written from the template.
#ifndef CAVALITH_HTML_HTML_PAGE_H_
#define CAVALITH_HTML_HTML_PAGE_H_

#include <cstdint>
#include <string>

namespace cavalith {

// Reads the template, then writes BaseName + ".html": the head part, the cave part for every
// listed cave and level in the order of LevelMode, and the tail part, with "Writing HTML
// file... " and "Done." on the console and "HTML output file written." in the log.
// Error 24 and those of the template; warning 5 for every unknown keyword met.
void WriteHtmlPage();
// Creates the page and writes the head part (keywords of the first cave's first level) and
// EmptyLinesAfterTitle line-break lines. Error 24 when the page cannot be created or written,
// or when its name is one of the run's input files.
void WriteHtmlHead();
// Writes the cave part for one cave and level, then EmptyLinesAfterIntermission or
// EmptyLinesAfterCave line-break lines. Error 24 when the write fails.
void WriteHtmlCave(int32_t cave, int32_t level);
// Writes the tail part unchanged and closes the page. Error 24 when the write or close fails.
void WriteHtmlTail();
// Writes the value of the keyword that starts at position of part (just after its "["), and
// moves position past its "]". Warning 5 for an unknown keyword; a keyword with no "]" after
// it runs to the end of the part.
void ExpandKeyword(int32_t cave, int32_t level, const std::string& part, size_t& position);

// Closes a page left open (after an error) without a word.
void ResetHtmlPage();

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_PAGE_H_
