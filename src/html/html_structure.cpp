// HTML structure: "html_structure.txt" cut into pieces at every "#".
#include "html/html_structure.h"

#include <string>

#include "driver/messages.h"
#include "driver/text_files.h"
#include "html/html_page.h"

namespace cavalith {

HtmlStructureRecord HtmlStructure;

namespace {

constexpr const char* kHtmlStructureFileName = "html_structure.txt";

// Pieces of free text before the first marker: everything up to and including the ninth "#".
constexpr int kOpeningPieces = 9;

// The template's text as the line reader gives it: every CR LF pair becomes LF, a lone CR
// stays, and the lines joined with LF give back the rest exactly (a final LF included, since
// the read after it gives one more, empty, line).
std::string ReadTemplateText(LineReader& reader) {
  std::string text;
  std::string line;
  reader.ReadLine(line);
  text += line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    text += '\n';
    text += line;
  }
  return text;
}

// Walks the template piece by piece; a piece is the text up to the next "#", which ends it.
struct PieceCutter {
  const std::string& text;
  size_t position = 0;
  bool met_end = false;  // a read ran to the end of the text without finding its "#"

  std::string Next() {
    size_t hash = text.find('#', position);
    if (hash == std::string::npos) {
      std::string piece = text.substr(position);
      position = text.size();
      met_end = true;
      return piece;
    }
    std::string piece = text.substr(position, hash - position);
    position = hash + 1;
    return piece;
  }
};

}  // namespace

void ReadHtmlStructure() {
  LineReader reader;
  if (!reader.Open(kHtmlStructureFileName)) ReportError(23);
  const std::string text = ReadTemplateText(reader);
  reader.Close();

  PieceCutter pieces{text};
  for (int i = 0; i < kOpeningPieces; ++i) pieces.Next();

  struct Step {
    const char* marker;
    std::string* part;
    int code;
  };
  const Step steps[] = {
      {"HTML-begin", &HtmlStructure.HtmlHeadPart, 28},
      {"Caves-begin", &HtmlStructure.HtmlCavePart, 25},
      {"Caves-end", &HtmlStructure.HtmlTailPart, 26},
  };
  for (const Step& step : steps) {
    if (pieces.met_end) ReportError(step.code);
    if (pieces.Next() != step.marker) ReportError(step.code);
    *step.part = pieces.Next();
  }
  if (pieces.met_end) ReportError(29);
  if (pieces.Next() != "HTML-end") ReportError(29);
}

void ResetHtmlStructure() {
  HtmlStructure = HtmlStructureRecord();
  ResetHtmlPage();  // the page writer's open file is part of the HTML output's state
}

}  // namespace cavalith
