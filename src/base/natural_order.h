// The natural order of names, as people sort them: "g2" before "g10".
#ifndef CAVALITH_BASE_NATURAL_ORDER_H_
#define CAVALITH_BASE_NATURAL_ORDER_H_

#include <string_view>

namespace cavalith {

// True when a comes before b in natural order: a run of digits counts as the number it writes
// ("g2" before "g10", "g02" beside "g2"), letters of A to Z as their small letters; names that
// this finds equal ("G1", "g01") come in the byte order of their names, so no two names are
// ever equal unless they are the same bytes. Bytes above 127 (UTF-8) compare as bytes.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace cavalith

#endif  // CAVALITH_BASE_NATURAL_ORDER_H_
