// HTML text: what the page and the index share in writing a template's parts: texts of the cave
// file as HTML character data, file names as URL paths, and the keywords of a part.
#ifndef CAVALITH_HTML_HTML_TEXT_H_
#define CAVALITH_HTML_HTML_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cavefile/game_info.h"
#include "settings/preferences.h"

namespace cavalith {

// Appends a text of the cave file to out as HTML character data, so that it shows as it stands
// and can neither add markup nor end an attribute's value: "&", "<", ">", '"' and "'" become
// character references, every other byte passes unchanged.
void AppendHtmlText(std::string& out, std::string_view text);

// Appends a name to out as a URL path: every byte but the letters, the digits and "-", ".", "_",
// "~" is written as "%" and two capital hex digits, so that "#", "%", "?", a blank or a quote in
// a name neither breaks the link nor ends its attribute. A name's bytes are encoded as they
// stand, UTF-8 or not. With folders, the name's folder separators stay separators: "/" as it
// stands (and on Windows "\" written as "/").
void AppendUrlPath(std::string& out, std::string_view name, bool folders = false);

// Appends the name by which a page refers to the picture file picture_file_name: its last three
// characters (the "bmp" of ".bmp") replaced by format (FormatPicsInHTML), so that pictures
// converted after the run keep their names; "bmp", the default, names the picture as it was
// written, also when it is a PNG. As a URL path; with folders the folder part too (see
// AppendUrlPath), otherwise the file-name part alone.
void AppendPictureName(std::string& out, const std::string& picture_file_name,
                       const std::string& format, bool folders = false);

// The keyword that starts at position of part (just after its "["): sets keyword to the text up
// to the next "]" and moves position past it. False when no "]" follows: position is then at
// the end of the part, and what is the detail of the warning about the rest of the part.
bool TakeKeyword(const std::string& part, size_t& position, std::string_view& keyword,
                 std::string& what);
// The detail of the warning about an unknown keyword.
std::string UnknownKeywordWhat(std::string_view keyword);

// The keywords of a game that a game's page and the index of a collection both write, the same
// way: the game's texts and Levels, and the pictures' size. (Caves is not one of them: the page
// writes the file's Caves value, the index the caves read.)
enum class GameKeyword {
  GameName,
  Author,
  Date,
  WWW,
  GraphicsSet,
  CharacterSet,
  Levels,
  GameRemark,
  GameDescription,
  PictureWidth,
  PictureHeight,
};
// The game keyword of that name, matched exactly and case-sensitively; none for any other.
std::optional<GameKeyword> FindGameKeyword(std::string_view name);
// The text of the cave file that a text keyword writes (as HTML text); null for a number.
const std::string* GameKeywordText(GameKeyword keyword, const GameInfoRecord& game);
// What a number keyword writes: its digits, or nothing (Levels when the file gives none).
std::string GameKeywordNumber(GameKeyword keyword, const GameInfoRecord& game,
                              const SettingsRecord& settings);

}  // namespace cavalith

#endif  // CAVALITH_HTML_HTML_TEXT_H_
