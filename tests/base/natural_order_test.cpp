// The natural order of names.
#include "base/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cavalith {
namespace {

TEST(NaturalOrderTest, SortsNumbersByValueAndLettersWithoutCase) {
  struct Case {
    std::vector<std::string> names;  // in natural order
  };
  const Case cases[] = {
      {{"g1", "g2", "g10", "g100"}},
      {{"game", "game2", "game10b", "game10c", "game11"}},
      {{"a.bd", "B.bd", "c.bd", "Z.bd"}},
      {{"G1", "g01", "g1", "g2"}},  // alike in value and letters: byte order
      {{"x9y", "x10", "x10y"}},
      {{"2", "10", "a", "b"}},
      {{"cave_0", "cave_00", "cave_1"}},
      {{"99999999999999999999", "100000000000000000000"}},  // beyond any integer type
      {{"höhle", "hölle", "z", "ä"}},                       // UTF-8 bytes above every letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front() + " .. " + c.names.back());
    for (size_t i = 0; i + 1 < c.names.size(); ++i) {
      EXPECT_TRUE(NaturalLess(c.names[i], c.names[i + 1])) << c.names[i] << " < " << c.names[i + 1];
      EXPECT_FALSE(NaturalLess(c.names[i + 1], c.names[i]));
    }
    std::vector<std::string> shuffled(c.names.rbegin(), c.names.rend());
    std::sort(shuffled.begin(), shuffled.end(), NaturalLess);
    EXPECT_EQ(shuffled, c.names);
  }
  EXPECT_FALSE(NaturalLess("same", "same"));
}

}  // namespace
}  // namespace cavalith
