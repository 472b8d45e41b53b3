// The run's budget: what the whole run may hold at once, shared by every level of its work (the
// games of a collection, a game's pictures, their encoders and writers), so that no run asks for
// more than the process or the system has, on any number of processors.
#ifndef CAVALITH_BASE_RUN_BUDGET_H_
#define CAVALITH_BASE_RUN_BUDGET_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace cavalith {

// The memory a run holds ahead of its turn, in two accounts of their own: the pictures made
// ahead of their writing, and the messages of later games held until their game is printed.
enum class HeldBytes { kPictures, kMessages };

// The limits of a run's budget.
struct BudgetLimits {
  // Worker threads at once, besides the run's own thread: one fewer than the processors.
  size_t Threads = 0;
  // New files in flight in their turn at once, and ahead of their turn: together, with the log
  // and the index, well within the interruption's cleanup table of 64 (platform.h).
  int Outputs = 24;
  int OutputsAhead = 32;
  uint64_t PictureBytes = uint64_t{64} << 20;
  uint64_t MessageBytes = uint64_t{64} << 20;
};

// The limits of a run on processors processors: its threads, and 64 MB of pictures and 8 MB
// more for each processor, so that every processor can encode a picture of the usual sizes
// (about 5 MB each) at once, beside those made ahead.
BudgetLimits LimitsFor(size_t processors);

// The budget of one run. Safe to share between threads. Threads are taken as far as there are
// any (work finds no thread free runs on its taker's own); an output in its turn waits for one
// free; bytes are waited for unless the work may go anyway. Nothing taken from it ever fails
// for it.
class RunBudget {
 public:
  explicit RunBudget(const BudgetLimits& limits) : limits_(limits) {}
  RunBudget(const RunBudget&) = delete;
  RunBudget& operator=(const RunBudget&) = delete;

  const BudgetLimits& Limits() const { return limits_; }

  // Takes up to wanted worker threads, as many as are free; the count taken.
  size_t TakeThreads(size_t wanted);
  void ReturnThreads(size_t count);

  // Waits until one more new file in its turn may be in flight, and takes it.
  void TakeOutput();
  void ReturnOutput();
  // Takes a new file ahead of its turn when one is free; false when all are taken.
  bool TryTakeOutputAhead();
  void ReturnOutputAhead();

  // The bytes of an account are held in two shares of half its limit each: the work ahead of
  // its taker's turn, and the work a taker waits for (the head of its pool). Work ahead waits
  // only for work ahead, and the heads only for heads, which end without waiting for anything
  // else; so what waits for bytes never waits for ever, and the account never holds more than
  // its limit, but for one head larger than its share, which goes alone.
  //
  // Waits until bytes fit in the share of work ahead, or in the heads' share once is_head()
  // holds (asked under the budget's lock, again whenever bytes are given back or Wake is
  // called), and takes them; the share taken, or none when stop() holds first.
  enum class Share { kNone, kAhead, kHead };
  Share TakeBytes(HeldBytes account, uint64_t bytes, const std::function<bool()>& is_head,
                  const std::function<bool()>& stop);
  // Takes bytes in the share of work ahead when they fit now; false, with nothing taken, when
  // they do not.
  bool TryTakeBytes(HeldBytes account, uint64_t bytes);
  // Takes bytes in a share at once, past its limit if need be: what a piece of work turned out
  // to hold beyond what it took.
  void AddBytes(HeldBytes account, Share share, uint64_t bytes);
  void ReturnBytes(HeldBytes account, Share share, uint64_t bytes);
  // Wakes every TakeBytes that waits, to ask its is_head and stop again.
  void Wake();

  // What is held now, and the most ever held at once, of each kind.
  struct Held {
    size_t Threads = 0;
    int Outputs = 0;
    int OutputsAhead = 0;
    uint64_t PictureBytes = 0;
    uint64_t MessageBytes = 0;
  };
  Held Now() const;
  Held Peak() const;

 private:
  // The bytes held in each share of each account.
  struct Shares {
    uint64_t ahead = 0;
    uint64_t heads = 0;
  };
  Shares& SharesOf(HeldBytes account);
  std::condition_variable& ChangedOf(HeldBytes account);
  uint64_t Limit(HeldBytes account) const;
  void NotePeak();

  const BudgetLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable output_returned_;
  std::condition_variable pictures_changed_;
  std::condition_variable messages_changed_;
  Shares pictures_;
  Shares messages_;
  Held now_;
  Held peak_;
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_RUN_BUDGET_H_
