// What the reader notices of lines it takes otherwise than an author may have meant: tags in
// other capitals or with blanks, keys written one letter off, values that are no numbers. Only
// looked for when the sink wants notices (a check of the file); a conversion never asks.
#ifndef CAVALITH_CAVEFILE_READER_NOTICES_H_
#define CAVALITH_CAVEFILE_READER_NOTICES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "cavefile/cave_tags.h"
#include "report/message_codes.h"

namespace cavalith {

// True when line is not the tag but would be in other capitals, or without the blanks before,
// after or inside it ("[CAVE ]", " [cave]", "[cAVE]").
bool LooksLikeTag(const std::string& line, const TagSpellings& tag);

// Whether key (the text of a line before its "=") is the known key listed, written otherwise:
// in other capitals than the two accepted spellings, with blanks before it or before its "=",
// or one letter off (one added, dropped or changed, or two neighbours swapped). listed is the
// key's spelling without its "=".
bool IsKeyWrittenOtherwise(std::string_view key, std::string_view listed);

// The listed key (with its "=") of keys (a table whose entries have a `key` spelling ending in
// "=") that line's key stands for when written otherwise; empty when none, or when the line has
// no "=".
template <typename Keys>
std::string_view NearKey(const std::string& line, const Keys& keys) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return {};
  const std::string_view key = std::string_view(line).substr(0, equals);
  for (const auto& k : keys) {
    const std::string_view listed = k.key.substr(0, k.key.size() - 1);
    if (IsKeyWrittenOtherwise(key, listed)) return k.key;
  }
  return {};
}

// Why a field that should be a whole number is not, as the reader takes it: empty when it is a
// decimal number with at most one leading "-"; otherwise the text of the fault, with the number
// that is read ("\"1O\" is read as 10: ...").
std::string NumberFault(std::string_view field);

// The byte offset in text of the first character that keeps it from being a decimal number with
// at most one leading "-"; npos when it is one.
size_t FirstNonDigit(std::string_view text);

// Every tag of the cave file, in the order of the file's structure.
inline constexpr const TagSpellings* kAllTags[] = {
    &kFileTag,    &kGameTag,       &kCaveTag,    &kMapTag,     &kMapEndTag,
    &kObjectsTag, &kObjectsEndTag, &kCaveEndTag, &kGameEndTag, &kFileEndTag,
};

// The tag line is exactly (in one of its spellings); null when it is none.
const TagSpellings* WhichTag(const std::string& line);
// The tag that line would be in other capitals or without its blanks; null when none.
const TagSpellings* TagWrittenOtherwise(const std::string& line);
// Whether line, blanks around it aside, has the shape of a tag: "[", a name of letters and
// digits (after an optional "/"), "]".
bool IsTagShaped(const std::string& line);
// The tag that a tag-shaped line is one letter off from, in any capitals; null when none.
const TagSpellings* NearTag(const std::string& line);

// Whether line looks like a row of a map: 10 to 100 characters, each of them a map character,
// and at least 5 of them no blank.
bool LooksLikeMapRow(const std::string& line);

// The number of UTF-8 characters in text (a byte that begins no valid character counts as one).
size_t CharacterCount(std::string_view text);
// The length in bytes of the character that begins at text[at] (1 for a byte that begins no
// valid UTF-8 character).
size_t CharacterLength(std::string_view text, size_t at);

// text as a check shows it: valid UTF-8 kept, a tab as "\t", a carriage return as "\r", every
// other control character and every byte that begins no UTF-8 character as "\xHH".
std::string Escaped(std::string_view text);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_READER_NOTICES_H_
