// Field scanning.
#include "base/field_scanning.h"

namespace cavalith {

namespace {

// Held as int64_t so that ParseNumber can add and compare in 64 bits before it narrows the result.
// LineEnd uses the same bound for positions.
constexpr int64_t kNumberLimit = 2147483647;

}  // namespace

int32_t LineEnd(const std::string& line) {
  // Lines longer than the position type can count are read as far as it reaches.
  return line.size() > static_cast<size_t>(kNumberLimit) ? static_cast<int32_t>(kNumberLimit)
                                                         : static_cast<int32_t>(line.size());
}

bool StartsWith(const std::string& line, std::string_view text) {
  // substr stops at the end of the line, so a line shorter than text compares unequal. An empty
  // text matches.
  return std::string_view(line).substr(0, text.size()) == text;
}

size_t KeyLength(const std::string& line, std::string_view key, std::string_view lower) {
  // An exact match of one of the two spellings is needed: "CAVETIME=" gives 0.
  if (StartsWith(line, key)) return key.size();
  if (StartsWith(line, lower)) return lower.size();
  return 0;
}

// The place of a digit comes from its distance to the end of the text, so "1x5" gives 100 + 5 =
// 105 and not 15.
int32_t ParseNumber(const std::string& text) {
  size_t start = 0;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    start = 1;
  }
  const size_t n = text.size() - start;
  int64_t total = 0;
  for (size_t i = 0; i < n && total < kNumberLimit; ++i) {
    char ch = text[start + i];
    if (ch < '1' || ch > '9') continue;  // a zero or any other character adds nothing
    size_t place = n - 1 - i;
    // Leaving here keeps the sum small: at place 9 a digit adds at most 9,000,000,000, which
    // int64_t holds easily.
    if (place > 9) {  // at least 10^10: past the limit whatever else follows
      total = kNumberLimit;
      break;
    }
    int64_t value = ch - '0';
    for (size_t p = 0; p < place; ++p) value *= 10;
    total += value;
  }
  // Held to the limit before the sign is applied, so the lowest result is -2147483647.
  if (total > kNumberLimit) total = kNumberLimit;
  return static_cast<int32_t>(negative ? -total : total);
}

bool TakeWordBeforeBlank(const std::string& line, int32_t& position, std::string& field) {
  const int32_t length = LineEnd(line);
  if (position >= length) return false;
  // The blank must stand before the line's last character.
  const size_t blank = line.find(' ', static_cast<size_t>(position));
  // With position 0, "ab c" gives "ab" and position 3, but "ab " fails, as nothing follows its
  // blank.
  if (blank == std::string::npos || blank + 1 >= static_cast<size_t>(length)) return false;
  field = line.substr(position, blank - position);
  position = static_cast<int32_t>(blank + 1);
  return true;
}

std::string ReadWordToBlankOrEnd(const std::string& line, int32_t& position) {
  const int32_t length = LineEnd(line);
  if (position >= length) return {};
  size_t blank = line.find(' ', static_cast<size_t>(position));
  if (blank == std::string::npos || blank >= static_cast<size_t>(length)) {
    std::string field = line.substr(position, length - position);
    position = length;
    return field;
  }
  std::string field = line.substr(position, blank - position);
  // One blank is passed, so a second blank directly after it makes the next field empty.
  position = static_cast<int32_t>(blank + 1);
  return field;
}

int32_t ReadNumberToBlankOrEnd(const std::string& line, int32_t& position) {
  return ParseNumber(ReadWordToBlankOrEnd(line, position));
}

std::string ReadWordRest(const std::string& line, int32_t& position) {
  const int32_t length = LineEnd(line);
  std::string field;
  if (position >= length) return field;
  field.reserve(length - position);
  // Blanks do not end the field here: "1 2 3" becomes "123", which ReadNumberRest then reads as
  // 123.
  for (; position < length; ++position) {
    if (line[position] != ' ') field += line[position];
  }
  return field;
}

int32_t ReadNumberRest(const std::string& line, int32_t& position) {
  return ParseNumber(ReadWordRest(line, position));
}

}  // namespace cavalith
