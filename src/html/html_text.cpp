// HTML text.
#include "html/html_text.h"

#include <algorithm>

#include "base/platform.h"
#include "report/message_codes.h"

namespace cavalith {

// Escapes text and file names for a page and resolves the bracketed keywords of template parts.
// The Append functions add to the end of the caller's string and leave what it already holds.
// AppendPictureName splits a file name and sends the pieces through AppendUrlPath. For a keyword,
// TakeKeyword cuts out the name, FindGameKeyword looks it up, and GameKeywordText or, when that
// gives null, GameKeywordNumber supplies the value. That text comes back unescaped, so the caller
// must pass it through AppendHtmlText. No state is kept between calls.
void AppendHtmlText(std::string& out, std::string_view text) {
  size_t position = 0;
  while (position < text.size()) {
    const size_t special = std::min(text.find_first_of("&<>\"'", position), text.size());
    out.append(text.substr(position, special - position));
    position = special;
    if (position == text.size()) break;
    switch (text[position]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Only "'" gets here, as the search stops at five characters and four have a case. A
      // character added to the search set needs its own case, or it would come out as an
      // apostrophe.
      default: out += "&#39;"; break;
    }
    ++position;
  }
}

void AppendUrlPath(std::string& out, std::string_view name, bool folders) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Stays 0 without folders, so even a "/" is then percent-encoded, as "%2F".
  size_t separators = 0;  // the folder part ends here
  if (folders) separators = FileNamePartStart(std::string(name));
  for (size_t i = 0; i < name.size(); ++i) {
    const char ch = name[i];
    // A plain char may be signed; a byte above 0x7F would then be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += ch;
    } else if (i < separators && (ch == '/' || FileNamePartStart(std::string(1, ch)) == 1)) {
      // A separator of the system's ("\" on Windows) is one of a URL.
      out += '/';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

void AppendPictureName(std::string& out, const std::string& picture_file_name,
                       const std::string& format, bool folders) {
  const size_t start = FileNamePartStart(picture_file_name);
  const std::string_view name(picture_file_name);
  if (folders) AppendUrlPath(out, name.substr(0, start), true);
  if (format == "bmp" && picture_file_name.size() > start) {
    AppendUrlPath(out, name.substr(start));
    return;
  }
  // "cave.bmp" with format "png" keeps "cave." and gives "cave.png". Comparing with start + 3
  // keeps the unsigned subtraction from wrapping or reaching into the folder part; a file-name
  // part shorter than three characters is replaced whole.
  const size_t end = picture_file_name.size() >= start + 3 ? picture_file_name.size() - 3 : start;
  AppendUrlPath(out, name.substr(start, end - start));
  AppendUrlPath(out, format);
}

bool TakeKeyword(const std::string& part, size_t& position, std::string_view& keyword,
                 std::string& what) {
  const size_t close = part.find(']', position);
  if (close == std::string::npos) {
    // No "]" before the end of the part: the rest of the part is one unknown keyword.
    std::string rest = "[";
    // When "[" is the last character, position equals the size of part, which append accepts,
    // adding nothing.
    rest.append(part, position, kDetailTextLength + 1);
    position = part.size();
    what = Quoted(rest) + " has no closing \"]\"";
    return false;
  }
  // A view into part, not a copy: it is valid only while part lives unchanged. "[]" gives an empty
  // keyword.
  keyword = std::string_view(part.data() + position, close - position);
  position = close + 1;
  return true;
}

std::string UnknownKeywordWhat(std::string_view keyword) {
  std::string bracketed = "[";
  bracketed += keyword.substr(0, kDetailTextLength + 1);  // the rest is cut anyway
  return Quoted(bracketed + "]") + " is no keyword";
}

namespace {

struct GameKeywordName {
  std::string_view name;
  GameKeyword keyword;
  std::string GameInfoRecord::*text;  // the text it writes; null for a number
};

// The rows must stand in the order of the GameKeyword enumerators, because GameKeywordText uses
// the enumerator's value as the index: Levels has the value 6 and is row 6.
constexpr GameKeywordName kGameKeywords[] = {
    {"GameName", GameKeyword::GameName, &GameInfoRecord::GameName},
    {"Author", GameKeyword::Author, &GameInfoRecord::Author},
    {"Date", GameKeyword::Date, &GameInfoRecord::Date},
    {"WWW", GameKeyword::WWW, &GameInfoRecord::WWW},
    {"GraphicsSet", GameKeyword::GraphicsSet, &GameInfoRecord::GraphicsSet},
    {"CharacterSet", GameKeyword::CharacterSet, &GameInfoRecord::CharacterSet},
    {"Levels", GameKeyword::Levels, nullptr},
    {"GameRemark", GameKeyword::GameRemark, &GameInfoRecord::GameRemark},
    {"GameDescription", GameKeyword::GameDescription, &GameInfoRecord::GameDescription},
    {"PictureWidth", GameKeyword::PictureWidth, nullptr},
    {"PictureHeight", GameKeyword::PictureHeight, nullptr},
};

}  // namespace

std::optional<GameKeyword> FindGameKeyword(std::string_view name) {
  for (const GameKeywordName& k : kGameKeywords) {
    if (k.name == name) return k.keyword;
  }
  return std::nullopt;
}

const std::string* GameKeywordText(GameKeyword keyword, const GameInfoRecord& game) {
  const GameKeywordName& k = kGameKeywords[static_cast<size_t>(keyword)];
  // Points into game, so the result must not outlive that record.
  return k.text == nullptr ? nullptr : &(game.*k.text);
}

std::string GameKeywordNumber(GameKeyword keyword, const GameInfoRecord& game,
                              const SettingsRecord& settings) {
  switch (keyword) {
    case GameKeyword::Levels: return game.Levels > 0 ? std::to_string(game.Levels) : "";
    // The pixel size of every picture, so that a page can size its images before they load.
    case GameKeyword::PictureWidth: return std::to_string(settings.PictureWidth);
    case GameKeyword::PictureHeight: return std::to_string(settings.PictureHeight);
    default: return "";
  }
}

}  // namespace cavalith
