// HTML structure: the page template cut into its head, cave and tail parts.
#ifndef CAVALITH_HTML_HTML_STRUCTURE_H_
#define CAVALITH_HTML_HTML_STRUCTURE_H_

#include <cstdint>
#include <string>

namespace cavalith {

struct HtmlStructureRecord {
  std::string HtmlHeadPart;
  std::string HtmlCavePart;
  std::string HtmlTailPart;
  // The template lines on which the head and cave parts start, for the detail lines of the
  // keywords in them.
  int64_t HtmlHeadLine = 0;
  int64_t HtmlCaveLine = 0;
};

// Name of the template file in the working directory.
inline constexpr const char* kHtmlStructureFileName = "html_structure.txt";

extern HtmlStructureRecord HtmlStructure;

// Reads "html_structure.txt" into HtmlStructure. Errors 23, 25, 26, 28, 29.
void ReadHtmlStructure();

// Empties HtmlStructure.
void ResetHtmlStructure();

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_STRUCTURE_H_
