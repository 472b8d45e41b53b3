// The run's budget.
#include "base/run_budget.h"

#include <algorithm>

namespace cavalith {

BudgetLimits LimitsFor(size_t processors) {
  BudgetLimits limits;
  // Zero processors count as one, which also keeps the unsigned subtraction from wrapping. With 4
  // processors the run gets 3 threads and 64 + 32 = 96 MB of pictures; with 0 or 1, no threads and
  // 72 MB.
  limits.Threads = std::max<size_t>(1, processors) - 1;
  limits.PictureBytes += (uint64_t{8} << 20) * std::max<size_t>(1, processors);
  return limits;
}

size_t RunBudget::TakeThreads(size_t wanted) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The inner min keeps the subtraction from going below zero. With a limit of 3 and 2 held, a
  // wish for 4 gets 1; with none free the result is 0, without waiting.
  const size_t taken = std::min(wanted, limits_.Threads - std::min(limits_.Threads, now_.Threads));
  now_.Threads += taken;
  NotePeak();
  return taken;
}

void RunBudget::ReturnThreads(size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_.Threads -= std::min(count, now_.Threads);
}

void RunBudget::TakeOutput() {
  std::unique_lock<std::mutex> lock(mutex_);
  output_returned_.wait(lock, [&] { return now_.Outputs < limits_.Outputs; });
  ++now_.Outputs;
  NotePeak();
}

void RunBudget::ReturnOutput() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --now_.Outputs;
  }
  // One return frees one place, so waking one waiter is enough.
  output_returned_.notify_one();
}

bool RunBudget::TryTakeOutputAhead() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (now_.OutputsAhead >= limits_.OutputsAhead) return false;
  ++now_.OutputsAhead;
  NotePeak();
  return true;
}

// Nobody is notified, because TryTakeOutputAhead never waits.
void RunBudget::ReturnOutputAhead() {
  std::lock_guard<std::mutex> lock(mutex_);
  --now_.OutputsAhead;
}

RunBudget::Shares& RunBudget::SharesOf(HeldBytes account) {
  return account == HeldBytes::kPictures ? pictures_ : messages_;
}

std::condition_variable& RunBudget::ChangedOf(HeldBytes account) {
  return account == HeldBytes::kPictures ? pictures_changed_ : messages_changed_;
}

uint64_t RunBudget::Limit(HeldBytes account) const {
  return account == HeldBytes::kPictures ? limits_.PictureBytes : limits_.MessageBytes;
}

namespace {

// True when bytes more fit beside held within limit.
bool Fits(uint64_t held, uint64_t bytes, uint64_t limit) {
  // Subtracting instead of adding avoids overflow, and the first test guards the subtraction:
  // AddBytes or an oversized head can push held past limit.
  return held <= limit && bytes <= limit - held;
}

}  // namespace

RunBudget::Share RunBudget::TakeBytes(HeldBytes account, uint64_t bytes,
                                      const std::function<bool()>& is_head,
                                      const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  Shares& shares = SharesOf(account);
  const uint64_t ahead_limit = Limit(account) / 2;
  const uint64_t heads_limit = Limit(account) - ahead_limit;
  Share share = Share::kNone;
  // The condition runs with mutex_ held, so neither callback may call a method of this budget that
  // locks it. The share is chosen afresh at each wake, so work that began waiting as ahead can
  // leave as a head.
  ChangedOf(account).wait(lock, [&] {
    // Asked first, so a stop wins even when the bytes would fit, and share stays kNone.
    if (stop()) return true;
    if (is_head()) {
      // A head larger than the share goes once no other head holds bytes.
      if (shares.heads == 0 || Fits(shares.heads, bytes, heads_limit)) share = Share::kHead;
    } else if (Fits(shares.ahead, bytes, ahead_limit)) {
      share = Share::kAhead;
    }
    return share != Share::kNone;
  });
  if (share == Share::kNone) return share;
  (share == Share::kHead ? shares.heads : shares.ahead) += bytes;
  NotePeak();
  return share;
}

bool RunBudget::TryTakeBytes(HeldBytes account, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Shares& shares = SharesOf(account);
  if (!Fits(shares.ahead, bytes, Limit(account) / 2)) return false;
  shares.ahead += bytes;
  NotePeak();
  return true;
}

void RunBudget::AddBytes(HeldBytes account, Share share, uint64_t bytes) {
  // No waiter is woken below, since holding more can never let one proceed.
  if (share == Share::kNone || bytes == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Shares& shares = SharesOf(account);
  (share == Share::kHead ? shares.heads : shares.ahead) += bytes;
  NotePeak();
}

void RunBudget::ReturnBytes(HeldBytes account, Share share, uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (share != Share::kNone) {
      Shares& shares = SharesOf(account);
      uint64_t& held = share == Share::kHead ? shares.heads : shares.ahead;
      held -= std::min(bytes, held);
    }
  }
  // Waiters of both shares and of different sizes sleep on this one variable; waking a single one
  // might pick one that still cannot go.
  ChangedOf(account).notify_all();
}

// Change what is_head or stop reads before calling this. Passing through the mutex first means a
// waiter that has just tested its condition is already asleep when the notice comes, and so cannot
// miss it.
void RunBudget::Wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  pictures_changed_.notify_all();
  messages_changed_.notify_all();
}

RunBudget::Held RunBudget::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The byte counts in now_ date from the last NotePeak, which ReturnBytes does not call, so they
  // are summed again from the shares.
  Held now = now_;
  now.PictureBytes = pictures_.ahead + pictures_.heads;
  now.MessageBytes = messages_.ahead + messages_.heads;
  return now;
}

RunBudget::Held RunBudget::Peak() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

// Call with mutex_ held, after each increase. Every kind keeps its own maximum, so the figures of
// Peak may come from different moments.
void RunBudget::NotePeak() {
  now_.PictureBytes = pictures_.ahead + pictures_.heads;
  now_.MessageBytes = messages_.ahead + messages_.heads;
  peak_.Threads = std::max(peak_.Threads, now_.Threads);
  peak_.Outputs = std::max(peak_.Outputs, now_.Outputs);
  peak_.OutputsAhead = std::max(peak_.OutputsAhead, now_.OutputsAhead);
  peak_.PictureBytes = std::max(peak_.PictureBytes, now_.PictureBytes);
  peak_.MessageBytes = std::max(peak_.MessageBytes, now_.MessageBytes);
}

}  // namespace cavalith
