// The match search against a search of every earlier place: at each place, the nearest match of
// each length, on inputs of long runs of one byte (where the runs are searched apart from the
// trees) mixed with short runs and other bytes; inside long matches, only the lengths that reach
// past them or all.
#include "codec/match_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/deflate_format.h"

namespace cavalith::deflate {
namespace {

// For place p, the matches longer than all nearer ones: (length, distance) by growing distance.
std::vector<std::pair<size_t, size_t>> NearestLongest(const std::vector<uint8_t>& data, size_t p) {
  std::vector<std::pair<size_t, size_t>> pairs;
  const size_t limit = std::min<size_t>(kMaxMatch, data.size() - p);
  size_t best = kMinMatch - 1;
  for (size_t distance = 1; distance <= std::min<size_t>(p, kWindow); ++distance) {
    const size_t length = MatchLength(data.data() + p, data.data() + p - distance, limit);
    if (length > best) {
      best = length;
      pairs.emplace_back(length, distance);
    }
  }
  return pairs;
}

// Runs of the given byte values and lengths, after each run `tail` bytes counting up from the
// run's index (so that runs of the same byte are followed alike or not).
std::vector<uint8_t> Runs(const std::vector<std::pair<uint8_t, size_t>>& runs, size_t tail,
                          int repeat) {
  std::vector<uint8_t> data;
  for (int round = 0; round < repeat; ++round) {
    for (size_t i = 0; i < runs.size(); ++i) {
      data.insert(data.end(), runs[i].second, runs[i].first);
      for (size_t k = 0; k < tail; ++k) data.push_back(static_cast<uint8_t>(0x80 + (i + k) % 3));
    }
  }
  return data;
}

TEST(MatchTableTest, NearestMatchOfEachLengthInAndAroundLongRuns) {
  struct Case {
    std::string name;
    std::vector<uint8_t> data;
    size_t first;
    size_t checked_from = 0;  // the places checked (the search of every earlier place is slow)
  };
  std::vector<uint8_t> window_apart = Runs({{0, 300}, {7, 20}}, 2, 1);
  window_apart.resize(window_apart.size() + kWindow - 200, 9);
  window_apart.insert(window_apart.end(), 400, 0);
  window_apart.insert(window_apart.end(), {0x80, 0x81, 7, 7, 7});
  const std::vector<Case> cases = {
      {"runs of every length about the long-run bound",
       Runs({{0, 15}, {0, 16}, {0, 17}, {1, 40}, {0, 3}, {0, 100}, {1, 16}, {0, 30}}, 2, 3), 0},
      {"runs longer than a match, then shorter",
       Runs({{0, 600}, {0, 259}, {0, 258}, {0, 40}}, 1, 2), 0},
      {"runs followed alike for long", Runs({{5, 50}, {5, 80}, {5, 50}, {5, 20}}, 300, 2), 0},
      {"no bytes between runs of two values", Runs({{0, 30}, {1, 30}, {0, 60}, {1, 20}}, 0, 4), 0},
      {"after earlier places given as history", Runs({{0, 200}, {3, 18}, {0, 90}, {3, 25}}, 3, 3),
       700},
      {"an earlier run at the window's edge", window_apart, 0, window_apart.size() - 700},
      {"a run to the end", Runs({{0, 40}, {0, 500}}, 0, 1), 0},
  };
  for (const Case& c : cases) {
    for (bool skip : {true, false}) {
      SCOPED_TRACE(c.name + (skip ? "" : ", all lengths inside long matches"));
      SearchOptions options;
      options.MaxChain = 1 << 20;  // deep enough to meet every earlier place
      options.SkipInsideNice = skip;
      const MatchTable table(c.data.data(), c.first, c.data.size(), options);
      int wrong = 0;
      for (size_t p = std::max(c.first, c.checked_from); p < c.data.size() && wrong < 3; ++p) {
        const uint32_t* begin = table.begin(p);
        size_t shorter = 0;  // the lengths given as covered by a longer match
        if (begin != table.end(p) && (*begin & 0xFFFF) == 0) shorter = *begin++ >> 16;
        if (!skip && shorter > 0) {
          ++wrong;
          ADD_FAILURE() << "place " << p << ": the lengths up to " << shorter << " passed over";
        }
        std::vector<std::pair<size_t, size_t>> got, expected;
        for (const uint32_t* pair = begin; pair != table.end(p); ++pair) {
          got.emplace_back(*pair >> 16, *pair & 0xFFFF);
        }
        if (p + kMinMatch <= c.data.size()) {
          for (const auto& pair : NearestLongest(c.data, p)) {
            if (pair.first > shorter) expected.push_back(pair);
          }
        }
        if (got != expected) {
          ++wrong;
          ADD_FAILURE() << "place " << p << ": " << got.size() << " pairs, " << expected.size()
                        << " expected; first " << (got.empty() ? 0 : got[0].first) << "/"
                        << (got.empty() ? 0 : got[0].second) << " against "
                        << (expected.empty() ? 0 : expected[0].first) << "/"
                        << (expected.empty() ? 0 : expected[0].second);
        }
      }
    }
  }
}

}  // namespace
}  // namespace cavalith::deflate
