// Field scanning: numbers and fields taken from a line at a position that the readers move on.
#ifndef CAVALITH_BASE_FIELD_SCANNING_H_
#define CAVALITH_BASE_FIELD_SCANNING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace cavalith {

// Reads a text as a decimal whole number with an optional leading "-". Every character keeps its
// place value; a character that is no digit adds nothing. The empty text and "-" give 0. A
// magnitude above 2147483647 is held to 2147483647.
int32_t ParseNumber(const std::string& text);

// The end of a line as far as a position can reach: its length, held to 2147483647. A caller
// that reads fields until the position reaches the end compares with this, not with the size.
int32_t LineEnd(const std::string& line);

// The field up to the next blank, which must be followed by at least one more character, into
// field; position ends just after the blank. False, with position as it was, when the line ends
// too soon.
bool TakeWordBeforeBlank(const std::string& line, int32_t& position, std::string& field);

// The field up to the next blank or the end of the line; position ends just after the blank or
// at the end. At the end of the line the field is empty and position stays.
std::string ReadWordToBlankOrEnd(const std::string& line, int32_t& position);
int32_t ReadNumberToBlankOrEnd(const std::string& line, int32_t& position);

// The rest of the line with every blank dropped; position ends at the end of the line.
std::string ReadWordRest(const std::string& line, int32_t& position);
int32_t ReadNumberRest(const std::string& line, int32_t& position);

// The small letter of an ASCII capital; every other byte as it is.
inline char AsciiLower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// True when line begins with text.
bool StartsWith(const std::string& line, std::string_view text);

// The length of the key that begins line, in its listed spelling or in all small letters
// ("CaveTime=", "cavetime="); 0 when the line begins with neither.
size_t KeyLength(const std::string& line, std::string_view key, std::string_view lower);

}  // namespace cavalith

#endif  // CAVALITH_BASE_FIELD_SCANNING_H_
