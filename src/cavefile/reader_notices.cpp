// What the reader notices of lines it takes otherwise than an author may have meant.
#include "cavefile/reader_notices.h"

#include <algorithm>

namespace cavalith {

namespace {

char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

std::string LowerText(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (const char ch : text) {
    if (ch != ' ') kept += ch;
  }
  return kept;
}

// Whether a and b are one edit apart: one letter added, dropped or changed, or two neighbours
// swapped.
bool OneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t at = 0;
  while (at < a.size() && a[at] == b[at]) ++at;
  if (at == a.size()) return b.size() == a.size() + 1;  // one added at the end (or equal)
  if (a.size() == b.size()) {
    if (a.substr(at + 1) == b.substr(at + 1)) return true;  // one changed
    return at + 1 < a.size() && a[at] == b[at + 1] && a[at + 1] == b[at] &&
           a.substr(at + 2) == b.substr(at + 2);  // neighbours swapped
  }
  return a.substr(at) == b.substr(at + 1);  // one added or dropped inside
}

}  // namespace

bool LooksLikeTag(const std::string& line, const TagSpellings& tag) {
  // A tag begins with "[" and ends with "]", blanks aside: most lines are turned down at once.
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || line[first] != '[' || line.size() > 64) return false;
  if (line[line.find_last_not_of(' ')] != ']' || IsTag(line, tag)) return false;
  return LowerText(WithoutBlanks(line)) == LowerText(tag.spelling[0]);
}

bool IsKeyWrittenOtherwise(std::string_view key, std::string_view listed) {
  const std::string lower_listed = LowerText(listed);
  if (key == listed || key == lower_listed) return false;  // a spelling that is read
  const size_t first = key.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = key.find_last_not_of(' ');
  if (last + 1 - first > listed.size() + 1) return false;  // more than one letter off
  const std::string lower = LowerText(key.substr(first, last + 1 - first));
  if (lower == lower_listed) return true;  // other capitals, or blanks around it
  // One letter off: only for keys long enough that a near miss is no other word.
  return lower_listed.size() >= 4 && OneEditApart(lower, lower_listed);
}

std::string NumberFault(std::string_view value, bool one_number) {
  if (value.empty()) return "is empty and reads as 0";
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = one_number ? value.size() : value.find(' ', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view field = value.substr(start, end - start);
    const std::string_view digits = field.substr(!field.empty() && field[0] == '-' ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      if (field.empty()) return "has an empty value between two blanks";
      return Quoted(field) + " is no number: each other character counts as the digit 0";
    }
    start = end + 1;
  }
  return {};
}

}  // namespace cavalith
