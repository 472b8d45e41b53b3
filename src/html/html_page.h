// HTML page: the page that lists every cave and level, written from the template.
#ifndef CAVALITH_HTML_HTML_PAGE_H_
#define CAVALITH_HTML_HTML_PAGE_H_

#include <cstdint>
#include <string>

namespace cavalith {

// Reads the template and writes BaseName + ".html". Error 24 and those of the template.
void WriteHtmlPage();
void WriteHtmlHead();
void WriteHtmlCave(int32_t cave, int32_t level);
void WriteHtmlTail();
// Writes the value of the keyword that starts at position of part (just after its "["), and
// moves position past its "]". Warning 5 for an unknown keyword.
void ExpandKeyword(int32_t cave, int32_t level, const std::string& part, size_t& position);

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_PAGE_H_
