// HTML page.
#include "html/html_page.h"

namespace cavalith {

void WriteHtmlPage() {}
void WriteHtmlHead() {}
void WriteHtmlCave(int32_t, int32_t) {}
void WriteHtmlTail() {}
void ExpandKeyword(int32_t, int32_t, const std::string&, size_t&) {}

}  // namespace cavalith
