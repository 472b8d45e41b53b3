// HTML structure.
#include "html/html_structure.h"

namespace cavalith {

HtmlStructureRecord HtmlStructure;

void ReadHtmlStructure() {}

void ResetHtmlStructure() { HtmlStructure = HtmlStructureRecord(); }

}  // namespace cavalith
