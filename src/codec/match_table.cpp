// The match search.
#include "codec/match_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>

#include "codec/deflate_format.h"

namespace cavalith::deflate {

namespace {

constexpr int kHashBits = 15;

// An 8-byte word as loaded from memory, in the order of a little-endian load.
uint64_t LittleEndian(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return word;
  uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((word >> (8 * i)) & 0xFF);
  return swapped;
}

uint32_t Hash(const uint8_t* p) {
  const uint32_t x = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16;
  return (x * 2654435761u) >> (32 - kHashBits);
}

uint32_t Pair(size_t length, size_t distance) {
  return static_cast<uint32_t>(length << 16 | distance);
}

// The matches at the hints' distances, place after place in growing order. For each hint it
// keeps how far the bytes are known to agree with those a hint back (and whether they are known
// to differ there), so that each byte is compared about once.
class HintSearch {
 public:
  HintSearch(const uint8_t* data, const std::vector<int>& hints)
      : data_(data), hints_(hints), agree_(hints.size(), 0), differ_(hints.size()) {}

  // Appends to found the match at each hint's distance from p, of at least kMinMatch bytes and
  // at most limit.
  void Find(size_t p, size_t limit, std::vector<uint32_t>& found) {
    for (size_t i = 0; i < hints_.size(); ++i) {
      const size_t hint = static_cast<size_t>(hints_[i]);
      if (hint > p) break;
      size_t length = 0;
      if (agree_[i] > p) {
        length = std::min(agree_[i] - p, limit);
        if (!differ_[i] && length < limit) {
          length += MatchLength(data_ + p + length, data_ + p + length - hint, limit - length);
        }
      } else {
        length = MatchLength(data_ + p, data_ + p - hint, limit);
      }
      if (length > 0 && p + length > agree_[i]) {
        agree_[i] = p + length;
        differ_[i] = length < limit;  // a byte that differs, or the end of the input
      }
      if (length >= kMinMatch) found.push_back(Pair(length, hint));
    }
  }

 private:
  const uint8_t* data_;
  const std::vector<int>& hints_;
  std::vector<size_t> agree_;  // the bytes from p up to here agree with those a hint back
  std::vector<bool> differ_;   // the byte at agree_ differs (or is the end)
};

// Sorts found by growing distance and appends to pairs those longer than all nearer ones and
// than shorter; the longest length (0 when none is longer than shorter).
size_t KeepNearestLongest(std::vector<uint32_t>& found, size_t shorter,
                          std::vector<uint32_t>& pairs) {
  std::sort(found.begin(), found.end(), [](uint32_t a, uint32_t b) {
    return (a & 0xFFFF) != (b & 0xFFFF) ? (a & 0xFFFF) < (b & 0xFFFF) : a > b;
  });
  size_t longest = shorter;
  for (uint32_t pair : found) {
    if ((pair >> 16) > longest) {
      longest = pair >> 16;
      pairs.push_back(pair);
    }
  }
  return longest > shorter ? longest : 0;
}

// The ends of the runs of equal bytes, asked for places in growing order: for place p, the
// first place after p whose byte differs from the one before it (or the end).
class RunEnds {
 public:
  RunEnds(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t From(size_t p) {
    if (end_ <= p) end_ = p + 1;
    while (end_ < size_ && data_[end_] == data_[end_ - 1]) ++end_;
    return end_;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t end_ = 0;
};

// The runs of one byte value of at least kLongRun bytes within the window, and the matches they
// give the places deep inside a later run. At a place p that has r bytes of its run ahead and the
// same byte before it, the match a byte back takes all r; a longer one starts r bytes before the
// end of an earlier run of the same byte at least r long and goes on past both ends by the bytes
// that follow the two runs alike. Its distance is the one between the two ends, the same for
// every place of the run, so the matches of a whole run come from one look at each earlier run.
class LongRuns {
 public:
  static constexpr size_t kLongRun = 16;

  LongRuns(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Called with the places in growing order, and the end of each one's run.
  void Advance(size_t p, size_t run_end) {
    if (p < run_end_) return;
    if (run_end_ - run_start_ >= kLongRun) runs_.push_back({run_start_, run_end_});
    while (!runs_.empty() && runs_.front().end + kWindow < p) runs_.pop_front();
    run_start_ = p;
    run_end_ = run_end;
    matches_ready_ = false;
  }

  // Whether p (whose run was the last given to Advance) lies in a long run, and deep inside it:
  // the byte before it is the same.
  bool InLongRun(size_t p) const { return run_end_ - p >= kLongRun; }
  bool Inside(size_t p) const { return p > run_start_ && InLongRun(p); }

  // Appends to found the matches of p (in a long run) that start in the earlier long runs or a
  // byte back; limit: the most bytes a match at p may take. Deep inside the run, those longer
  // than the one a byte back, by growing distance, up to the first of nice bytes. At the run's
  // start, where no byte back serves, also those that end with an earlier run.
  void Find(size_t p, size_t limit, size_t nice, std::vector<uint32_t>& found) {
    const size_t ahead = run_end_ - p;
    const bool inside = p > run_start_;
    if (inside) {
      found.push_back(Pair(std::min(ahead, limit), 1));
      if (ahead >= limit || ahead >= nice) return;
    }
    if (!matches_ready_) PrepareMatches();
    // A run of the same byte that ends k bytes back... the match of each length k up to the
    // earlier run's length starts k bytes before its end.
    size_t best = inside ? ahead : kMinMatch - 1;
    for (const RunMatch& match : inside ? beyond_ : matches_) {
      const size_t back = match.distance - ahead;  // from p back to the earlier run's end
      const size_t top = std::min({match.run, ahead, limit});
      for (size_t length = best + 1; length <= top && back + length <= kWindow; ++length) {
        found.push_back(Pair(length, back + length));
      }
      best = std::max(best, top);
      if (match.run < ahead || match.distance > kWindow) continue;
      const size_t length = std::min(limit, ahead + match.beyond);
      if (length <= best) continue;
      best = length;
      found.push_back(Pair(length, match.distance));
      if (inside && length >= nice) return;
    }
  }

 private:
  struct Run {
    size_t start, end;
  };
  struct RunMatch {
    size_t distance, run, beyond;
  };

  // The earlier runs of the current run's byte, nearest end first: the distance between the
  // ends, the length, and the bytes that follow both alike.
  void PrepareMatches() {
    matches_.clear();
    const uint8_t byte = data_[run_start_];
    const size_t rest = std::min<size_t>(kMaxMatch, size_ - run_end_);
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
      if (data_[it->start] != byte) continue;
      const size_t beyond = MatchLength(data_ + run_end_, data_ + it->end, rest);
      matches_.push_back({run_end_ - it->end, it->end - it->start, beyond});
    }
    // Deep inside the run, an earlier run serves only where no nearer one is as long and
    // followed alike as far.
    beyond_.clear();
    for (const RunMatch& match : matches_) {
      if (match.beyond == 0) continue;
      const bool covered = std::any_of(beyond_.begin(), beyond_.end(), [&](const RunMatch& nearer) {
        return nearer.run >= match.run && nearer.beyond >= match.beyond;
      });
      if (!covered) beyond_.push_back(match);
    }
    matches_ready_ = true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t run_start_ = 0, run_end_ = 0;
  std::deque<Run> runs_;
  std::vector<RunMatch> matches_, beyond_;
  bool matches_ready_ = false;
};

// The two open ends of a new root's subtrees while the walk goes down the old tree: where the
// next place that sorts below the new one goes, and the next that sorts above it, with the
// bytes each side is known to share with the new place.
struct TreeWalk {
  int32_t* smaller;
  int32_t* larger;
  size_t smaller_length = 0, larger_length = 0;

  // Hangs node (whose children are pair) on the side it sorts on and goes on below it; the next
  // node.
  int32_t Step(int32_t node, int32_t* pair, bool node_smaller, size_t length) {
    if (node_smaller) {
      *smaller = node;
      smaller = &pair[1];
      smaller_length = length;
      return *smaller;
    }
    *larger = node;
    larger = &pair[0];
    larger_length = length;
    return *larger;
  }
  // The bytes that every place further down shares with the new one.
  size_t Shared() const { return std::min(smaller_length, larger_length); }
};

// The trees of earlier places with the same hash, by the bytes that follow them; the newest
// place at the root, so that each path down goes to older places. The children span twice the
// window, so that a place a whole window back still has its own.
class PlaceTrees {
 public:
  PlaceTrees(const uint8_t* data, int max_chain)
      : data_(data),
        max_chain_(max_chain),
        head_(size_t{1} << kHashBits, -1),
        child_(4 * kWindow, -1) {}

  // Puts p at the root of its tree. With note, appends to found each match met on the way
  // longer than those before it. limit: the most bytes a match at p may take; nice: the
  // length at which the walk stops; run_end: the end of the run of equal bytes p is in (so where
  // the place before p holds the same byte, it matches up to there without a comparison).
  void Insert(size_t p, size_t limit, size_t nice, size_t run_end, bool note,
              std::vector<uint32_t>& found) {
    const uint32_t h = Hash(data_ + p);
    int32_t node = head_[h];
    head_[h] = static_cast<int32_t>(p);
    TreeWalk walk{Children(p), Children(p) + 1};
    size_t length = 0, best = kMinMatch - 1;
    for (int depth = max_chain_;; --depth) {
      if (node < 0 || p - static_cast<size_t>(node) > kWindow || depth <= 0) {
        *walk.smaller = *walk.larger = -1;
        return;
      }
      const uint8_t* match = data_ + node;
      int32_t* const pair = Children(static_cast<size_t>(node));
      if (match[length] == data_[p + length]) {
        const size_t from = p + length + 1, rest = limit - length - 1;
        length += 1 + (static_cast<size_t>(node) + 1 == p && from <= run_end
                           ? std::min(rest, run_end - from)
                           : MatchLength(data_ + from, match + length + 1, rest));
        if (note && length > best) {
          best = length;
          found.push_back(Pair(length, p - static_cast<size_t>(node)));
        }
        if (length >= nice) {
          *walk.smaller = pair[0];
          *walk.larger = pair[1];
          return;
        }
      }
      node = walk.Step(node, pair, match[length] < data_[p + length], length);
      length = walk.Shared();
    }
  }

 private:
  int32_t* Children(size_t place) { return &child_[2 * (place & (2 * kWindow - 1))]; }

  const uint8_t* data_;
  int max_chain_;
  std::vector<int32_t> head_;
  std::vector<int32_t> child_;
};

}  // namespace

std::vector<int> UsableHints(const std::vector<int>& given) {
  std::vector<int> hints;
  for (int hint : given) {
    if (hint >= 1 && hint <= kWindow &&
        std::find(hints.begin(), hints.end(), hint) == hints.end()) {
      hints.push_back(hint);
    }
  }
  std::sort(hints.begin(), hints.end());
  return hints;
}

size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    // The first byte that differs: the lowest set bit of the difference, read as little-endian.
    if (x != y) return length + static_cast<size_t>(std::countr_zero(LittleEndian(x ^ y)) / 8);
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

MatchTable::MatchTable(const uint8_t* data, size_t first, size_t size, const SearchOptions& options)
    : first_(first) {
  starts_.assign(size - first + 1, 0);
  if (size < static_cast<size_t>(kMinMatch)) return;
  const std::vector<int> hints = UsableHints(options.Hints);
  HintSearch hint_search(data, hints);
  const size_t nice = static_cast<size_t>(std::clamp(options.NiceLength, kMinMatch, kMaxMatch));
  PlaceTrees trees(data, options.MaxChain);
  std::vector<uint32_t> found;
  RunEnds runs(data, size);
  LongRuns long_runs(data, size);
  for (size_t p = 0; p < first && p + kMinMatch <= size; ++p) {
    const size_t limit = std::min<size_t>(kMaxMatch, size - p), run_end = runs.From(p);
    long_runs.Advance(p, run_end);
    if (!long_runs.Inside(p)) trees.Insert(p, limit, std::min(nice, limit), run_end, false, found);
  }
  // The end of the last match of nice bytes. A place before it gives the parse only the matches
  // that reach it or beyond, after a pair of distance 0 that gives the lengths to pass over: the
  // shorter ones end inside the long match, which its own bytes already cover.
  size_t covered = first;
  for (size_t p = first; p < size; ++p) {
    starts_[p - first] = static_cast<uint32_t>(pairs_.size());
    if (p + kMinMatch > size) continue;
    const size_t limit = std::min<size_t>(kMaxMatch, size - p);
    const size_t shorter = options.SkipInsideNice && p + 1 < covered ? covered - p - 1 : 0;
    found.clear();
    hint_search.Find(p, limit, found);
    const size_t run_end = runs.From(p);
    long_runs.Advance(p, run_end);
    // The places deep inside a long run stay out of the trees: a later place finds nearer
    // bytes of the same kind at its run's own end, or through the long runs.
    if (long_runs.Inside(p)) {
      long_runs.Find(p, limit, nice, found);
    } else {
      trees.Insert(p, limit, std::min(nice, limit), run_end, true, found);
      if (long_runs.InLongRun(p)) long_runs.Find(p, limit, nice, found);
      // The place a byte back may be one left out of the trees.
      if (p > 0 && data[p - 1] == data[p] && run_end - p >= static_cast<size_t>(kMinMatch)) {
        found.push_back(Pair(std::min(run_end - p, limit), 1));
      }
    }
    if (shorter > 0) pairs_.push_back(Pair(shorter, 0));
    const size_t longest = KeepNearestLongest(found, shorter, pairs_);
    if (shorter > 0 && longest == 0) pairs_.pop_back();
    if (longest >= nice) covered = std::max(covered, p + longest);
  }
  starts_[size - first] = static_cast<uint32_t>(pairs_.size());
}

}  // namespace cavalith::deflate
