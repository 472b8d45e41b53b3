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

// Why a value that should hold whole numbers does not, as the reader takes it: empty when each
// of its fields (between single blanks, or the whole value when one_number) is a decimal number
// with at most one leading "-"; otherwise the text of the fault.
std::string NumberFault(std::string_view value, bool one_number);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_READER_NOTICES_H_
