// A page as the preview server serves it.
#include "driver/served_page.h"

#include "base/field_scanning.h"
#include "html/html_text.h"

namespace cavalith {

namespace {

// Loads the page again when the server says a conversion has ended (asking with the number of
// the one the page shows, so that one that ended meanwhile is told at once), and puts a copy of
// each cave's findings beside the first picture of that cave, in the card that holds it.
constexpr std::string_view kScript = R"(<script>
(function () {
  var events = new EventSource('/__cavalith/events?g=' + cavalithGeneration);
  events.onmessage = function () { location.reload(); };
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', cavalithPlaceNotes);
  } else {
    cavalithPlaceNotes();
  }
})();
function cavalithPlaceNotes() {
  var notes = document.querySelectorAll('#cavalith-serve li[data-cave]');
  var pictures = document.images;
  for (var i = 0; i < notes.length; i++) {
    var cave = notes[i].getAttribute('data-cave');
    for (var j = 0; j < pictures.length; j++) {
      var name = pictures[j].getAttribute('src') || '';
      try { name = decodeURIComponent(name); } catch (e) {}
      var m = /_cave0*([0-9]+)(_level[0-9]+)?\.[A-Za-z0-9]+$/.exec(name);
      if (!m || m[1] !== cave) continue;
      var card = pictures[j].closest('.card') || pictures[j].parentNode;
      var list = card.querySelector('ul.cavalith-found');
      if (!list) {
        list = document.createElement('ul');
        list.className = 'cavalith-found';
        list.style.cssText = 'margin:0;padding:0.5rem 1.25rem 0.5rem 2rem;' +
          'background:rgb(60 40 0);color:rgb(255 220 150);font:0.85rem/1.4 monospace;';
        card.appendChild(list);
      }
      list.appendChild(notes[i].cloneNode(true));
      break;
    }
  }
}
</script>
)";

// Where the panel goes: right after the page's <body ...> tag, at its start when it has none.
size_t PanelPlace(std::string_view page) {
  for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    if (page.size() - at < 6) break;
    std::string tag(page.substr(at + 1, 4));
    for (char& c : tag) c = AsciiLower(c);
    const char after = page[at + 5];
    if (tag == "body" && (after == '>' || after == ' ' || after == '\t' || after == '\n' ||
                          after == '\r' || after == '/')) {
      const size_t end = page.find('>', at);
      return end == std::string_view::npos ? page.size() : end + 1;
    }
  }
  return 0;
}

std::string CountText(size_t findings, size_t errors) {
  if (findings == 0 && errors == 0) return "No findings";
  std::string text = std::to_string(findings) + (findings == 1 ? " finding" : " findings");
  if (errors > 0) text += ", " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
  return text;
}

}  // namespace

std::string ServedPage(std::string_view page, const std::vector<PageNote>& notes,
                       uint64_t generation) {
  size_t errors = 0;
  for (const PageNote& note : notes) errors += note.Error ? 1 : 0;
  std::string panel =
      "\n<aside id=\"cavalith-serve\" style=\"margin:0;padding:0.75rem 1.25rem;"
      "background:rgb(40 30 0);color:rgb(255 225 160);font:0.9rem/1.4 monospace;"
      "border-bottom:2px solid rgb(242 192 76)\">\n<p id=\"cavalith-count\" style=\"margin:0;"
      "font-weight:bold\">";
  panel += CountText(notes.size() - errors, errors);
  panel += "</p>\n";
  if (!notes.empty()) {
    panel += "<ul style=\"margin:0.25rem 0 0;padding-left:1.5rem;white-space:pre-wrap\">\n";
    for (const PageNote& note : notes) {
      panel += "<li";
      if (note.Cave > 0) panel += " data-cave=\"" + std::to_string(note.Cave) + "\"";
      if (note.Error) panel += " class=\"cavalith-error\" style=\"color:rgb(255 130 120)\"";
      panel += ">";
      AppendHtmlText(panel, note.Text);
      panel += "</li>\n";
    }
    panel += "</ul>\n";
  }
  panel +=
      "</aside>\n<script>var cavalithGeneration = " + std::to_string(generation) + ";</script>\n";
  panel += kScript;
  const size_t place = PanelPlace(page);
  std::string served;
  served.reserve(page.size() + panel.size());
  served.append(page.substr(0, place));
  served += panel;
  served.append(page.substr(place));
  return served;
}

}  // namespace cavalith
