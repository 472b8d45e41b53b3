// The match search of the deflate encoder: for each place of the input, the matches worth
// weighing.
#ifndef CAVALITH_CODEC_MATCH_TABLE_H_
#define CAVALITH_CODEC_MATCH_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cavalith::deflate {

// How the search goes: the distances tried first at every place, the depth it goes down a tree,
// and the match length taken as found (see DeflateOptions).
struct SearchOptions {
  std::vector<int> Hints;
  int MaxChain = 256;
  int NiceLength = 258;
  bool SkipInsideNice = true;
};

// For each place of the input from first on, the matches worth weighing: pairs of length and
// distance (length << 16 | distance) by growing distance and growing length, each the nearest
// distance found for the lengths from the previous pair's length + 1 up to its own. A pair of
// distance 0 comes first where the lengths up to its own are not worth weighing: with
// SkipInsideNice, at a place inside a match of NiceLength bytes, only the matches that reach its
// end or beyond are given (a shorter one ends where the long match's own bytes would serve). The
// places before first are only history: the matches of the later places may reach back into them.
//
// The search keeps a binary tree of the earlier places within the window for each hash of
// three bytes, ordered by the bytes that follow them, and notes for each place the nearest
// distance it meets for each match length; the distances given as hints are tried at every
// place. A match of NiceLength is taken as found: the walk down the tree stops there.
class MatchTable {
 public:
  MatchTable(const uint8_t* data, size_t first, size_t size, const SearchOptions& options);

  // The pairs of place p, from first on.
  const uint32_t* begin(size_t p) const { return pairs_.data() + starts_[p - first_]; }
  const uint32_t* end(size_t p) const { return pairs_.data() + starts_[p - first_ + 1]; }

 private:
  size_t first_;
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> pairs_;
};

// The hints from 1 to the window, each once, by growing distance.
std::vector<int> UsableHints(const std::vector<int>& given);

// The number of bytes, up to limit, in which a and b agree from the start.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit);

}  // namespace cavalith::deflate

#endif  // CAVALITH_CODEC_MATCH_TABLE_H_
