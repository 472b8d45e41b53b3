// What the reader notices of lines it takes otherwise than an author may have meant.
#include "cavefile/reader_notices.h"

#include <algorithm>

#include "base/field_scanning.h"
#include "cavefile/element_vocabulary.h"

namespace cavalith {

namespace {

std::string LowerText(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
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

size_t FirstNonDigit(std::string_view text) {
  const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == sign) return 0;  // empty, or "-" alone
  return text.find_first_not_of("0123456789", sign);
}

std::string NumberFault(std::string_view field) {
  if (field.empty()) return "is empty and reads as 0";
  if (FirstNonDigit(field) == std::string_view::npos) return {};
  return Quoted(field) + " is read as " + std::to_string(ParseNumber(std::string(field))) +
         ": each character that is no digit counts as the digit 0";
}

const TagSpellings* WhichTag(const std::string& line) {
  if (line.empty() || line[0] != '[') return nullptr;  // most lines, turned down at once
  for (const TagSpellings* tag : kAllTags) {
    if (IsTag(line, *tag)) return tag;
  }
  return nullptr;
}

const TagSpellings* TagWrittenOtherwise(const std::string& line) {
  for (const TagSpellings* tag : kAllTags) {
    if (LooksLikeTag(line, *tag)) return tag;
  }
  return nullptr;
}

bool IsTagShaped(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || line[first] != '[' || line.size() > 64) return false;
  const size_t last = line.find_last_not_of(' ');
  if (line[last] != ']') return false;
  size_t at = first + 1;
  if (at < last && line[at] == '/') ++at;
  if (at == last) return false;
  for (; at < last; ++at) {
    const char ch = line[at];
    const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (!letter && !(ch >= '0' && ch <= '9')) return false;
  }
  return true;
}

const TagSpellings* NearTag(const std::string& line) {
  if (!IsTagShaped(line)) return nullptr;
  const std::string lower = LowerText(WithoutBlanks(line));
  for (const TagSpellings* tag : kAllTags) {
    const std::string listed = LowerText(tag->spelling[0]);
    // The brackets and the slash are the same in both; the name must be long enough that a near
    // miss is no other word.
    if (listed.size() >= 5 && OneEditApart(lower, listed)) return tag;
  }
  return nullptr;
}

bool LooksLikeMapRow(const std::string& line) {
  // A map row is about 40 characters: a longer line is text of another kind.
  if (line.size() < 10 || line.size() > 100) return false;
  size_t filled = 0;
  for (const char ch : line) {
    ItemCode item;
    if (!FindMapChar(ch, item)) return false;
    if (ch != ' ') ++filled;
  }
  return filled >= 5;
}

size_t CharacterLength(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  if (length == 1 || at + length > text.size()) return 1;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
  }
  // Overlong forms and the surrogates are no characters.
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  if (lead == 0xE0 && second < 0xA0) return 1;
  if (lead == 0xED && second > 0x9F) return 1;
  if (lead == 0xF0 && second < 0x90) return 1;
  if (lead == 0xF4 && second > 0x8F) return 1;
  return length;
}

size_t CharacterCount(std::string_view text) {
  // Most text is ASCII, a character a byte: that is found in one quick pass.
  unsigned char high = 0;
  for (const char ch : text) high |= static_cast<unsigned char>(ch);
  if (high < 0x80) return text.size();
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += CharacterLength(text, at)) ++count;
  return count;
}

std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharacterLength(text, at);
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    // The C1 controls, U+0080 .. U+009F, are control characters too.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length > 1 && !c1) {
      shown.append(text.substr(at, length));
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte >= 0x7F || c1) {
      for (size_t k = 0; k < length; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[at + k]);
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 0xF];
      }
    } else {
      shown += static_cast<char>(byte);
    }
    at += length;
  }
  return shown;
}

}  // namespace cavalith
