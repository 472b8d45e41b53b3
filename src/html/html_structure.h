// HTML structure: the page template cut into its head, cave and tail parts.
#ifndef CAVALITH_HTML_HTML_STRUCTURE_H_
#define CAVALITH_HTML_HTML_STRUCTURE_H_

#include <string>

namespace cavalith {

struct HtmlStructureRecord {
  std::string HtmlHeadPart;
  std::string HtmlCavePart;
  std::string HtmlTailPart;
};

extern HtmlStructureRecord HtmlStructure;

// Reads "html_structure.txt" into HtmlStructure. Errors 23, 25, 26, 28, 29.
void ReadHtmlStructure();

// Empties HtmlStructure.
void ResetHtmlStructure();

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_STRUCTURE_H_
