// HTML structure: "html_structure.txt" cut into pieces at every "#".
#include "html/html_structure.h"

#include <algorithm>
#include <string>

#include "base/resource_files.h"
#include "base/text_files.h"
#include "report/fault.h"
#include "report/message_sink.h"
#include "report/resource_opening.h"

namespace cavalith {

namespace {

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
  size_t start = 0;      // where the last piece began
  bool met_end = false;  // a read ran to the end of the text without finding its "#"

  // The template line on which the last piece began.
  int64_t Line() const {
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n');
  }

  std::string Next() {
    start = position;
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

// Reads the next piece, which must be the marker; code when the template ends first (the place
// is then its last line) or the piece is another text (the place is the piece's line).
void ExpectMarker(const LineReader& reader, PieceCutter& pieces, const char* marker,
                  ErrorCode code) {
  MessagePlace place = LinePlace(reader);
  if (pieces.met_end) Raise(code, place, kEndOfFile);
  const std::string piece = pieces.Next();
  if (piece == marker) return;
  if (pieces.met_end) Raise(code, place, kEndOfFile);
  place.Line = pieces.Line();
  Raise(code, place, Quoted("#" + piece + "#") + " in place of \"#" + marker + "#\"");
}

}  // namespace

HtmlStructureRecord ReadHtmlStructureFrom(LineReader& reader) {
  const std::string text = ReadWithinMemory(reader, [&] { return ReadTemplateText(reader); });

  PieceCutter pieces{text};
  for (int i = 0; i < kOpeningPieces; ++i) pieces.Next();

  struct Step {
    const char* marker;
    std::string* part;
    int64_t* line;
    ErrorCode code;
  };
  HtmlStructureRecord h;
  int64_t tail_line = 0;
  const Step steps[] = {
      {"HTML-begin", &h.HtmlHeadPart, &h.HtmlHeadLine, ErrorCode::kHtmlBeginNotFound},
      {"Caves-begin", &h.HtmlCavePart, &h.HtmlCaveLine, ErrorCode::kCavesBeginNotFound},
      {"Caves-end", &h.HtmlTailPart, &tail_line, ErrorCode::kCavesEndNotFound},
  };
  for (const Step& step : steps) {
    ExpectMarker(reader, pieces, step.marker, step.code);
    *step.part = pieces.Next();
    *step.line = pieces.Line();
  }
  ExpectMarker(reader, pieces, "HTML-end", ErrorCode::kHtmlEndNotFound);
  reader.Close();
  return h;
}

HtmlStructureRecord ReadHtmlStructure(ResourceFiles& resources, MessageSink& sink,
                                      const char* name) {
  LineReader reader;
  OpenResourceFile(resources, reader, name, ErrorCode::kTemplateNotFound, sink);
  return ReadHtmlStructureFrom(reader);
}

}  // namespace cavalith
