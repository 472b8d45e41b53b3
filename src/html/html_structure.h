// HTML structure: the page template cut into its head, cave and tail parts.
#ifndef CAVALITH_HTML_HTML_STRUCTURE_H_
#define CAVALITH_HTML_HTML_STRUCTURE_H_

#include <cstdint>
#include <string>

namespace cavalith {

class LineReader;
class MessageSink;
class ResourceFiles;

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

// Name of the index template of a collection, of the same format.
inline constexpr const char* kIndexStructureFileName = "index_structure.txt";

// Reads "html_structure.txt" (or the template name, of the same format), found as a resource
// file. Information 14 when it is the installed one. Errors 23, 25, 26, 28, 29 and 42.
HtmlStructureRecord ReadHtmlStructure(ResourceFiles& resources, MessageSink& sink,
                                      const char* name = kHtmlStructureFileName);
// The same from a file already open.
HtmlStructureRecord ReadHtmlStructureFrom(LineReader& reader);

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_STRUCTURE_H_
