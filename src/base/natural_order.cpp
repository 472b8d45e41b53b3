// The natural order of names.
#include "base/natural_order.h"

#include "base/field_scanning.h"

namespace cavalith {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

unsigned char Folded(char c) { return static_cast<unsigned char>(AsciiLower(c)); }

// The end of the run of digits that starts at position.
size_t DigitsEnd(std::string_view text, size_t position) {
  while (position < text.size() && IsDigit(text[position])) ++position;
  return position;
}

// Below 0 when a comes first, above when b does, 0 when they are alike in natural order.
int CompareNaturally(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // The numbers without their leading zeros: the longer is the larger, else digit by digit.
      const size_t a_end = DigitsEnd(a, i);
      const size_t b_end = DigitsEnd(b, j);
      while (i + 1 < a_end && a[i] == '0') ++i;
      while (j + 1 < b_end && b[j] == '0') ++j;
      if (a_end - i != b_end - j) return a_end - i < b_end - j ? -1 : 1;
      const int digits = a.substr(i, a_end - i).compare(b.substr(j, b_end - j));
      if (digits != 0) return digits;
      i = a_end;
      j = b_end;
      continue;
    }
    if (Folded(a[i]) != Folded(b[j])) return Folded(a[i]) < Folded(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  const int natural = CompareNaturally(a, b);
  return natural != 0 ? natural < 0 : a < b;
}

}  // namespace cavalith
