// One pool of ordered work: items made ahead on worker threads and taken in their order by one
// thread, the taker. The games of a collection, the PNGs of a game and the BMPs of a game are
// each such a pool, all drawing on the one budget of their run.
#ifndef CAVALITH_BASE_ORDERED_WORK_H_
#define CAVALITH_BASE_ORDERED_WORK_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "base/run_budget.h"

namespace cavalith {

// What an OrderedWork makes, and with what.
template <typename T>
struct WorkPlan {
  size_t Count = 0;               // items 0 .. Count - 1
  std::function<T(size_t)> Make;  // makes item i; may throw
  size_t Threads = 0;             // the most worker threads wanted (taken from the budget)
  HeldBytes Account = HeldBytes::kPictures;
  // The bytes item i holds while it is made (null: none), and those it holds once made until it
  // is taken (null: none). An item is begun only when its bytes fit in the budget: in its share
  // of work ahead, or in the heads' share once the taker waits for it (see RunBudget).
  std::function<uint64_t(size_t)> Cost;
  std::function<uint64_t(const T&)> Held;
  // Whether the taker, while it waits, makes items ahead of the one it waits for (when none has
  // begun them and their bytes fit): off where the taker's own work between items (putting
  // files in place) is what the others wait for.
  bool TakerWorksAhead = true;
};

// The items of a plan made ahead on worker threads, each begun in order by the next free worker,
// and handed to the taker in their order by Take. An item's exception is carried to the taker
// and thrown there, by Take of that item; none leaves a worker thread. Where no worker thread
// starts (the budget has none free, or the system starts none), the taker makes every item
// itself, in its turn. The taker also makes items itself while it waits, when no worker has
// begun them and their bytes fit, so that its own thread works too.
template <typename T>
class OrderedWork {
 public:
  OrderedWork(WorkPlan<T> plan, RunBudget& budget)
      : plan_(std::move(plan)), budget_(budget), items_(plan_.Count) {
    const size_t wanted = std::min(plan_.Threads, plan_.Count);
    const size_t granted = budget_.TakeThreads(wanted);
    // An interruption is handled by the taker's thread, which knows the files it writes; the
    // cleanup of the files in progress is the process's, whichever thread makes them.
    StartThreadsWithoutInterrupts([&] {
      try {
        threads_.reserve(granted);
        for (size_t i = 0; i < granted; ++i) {
          if (!StartWorkerThread()) break;
          threads_.emplace_back([this] { Work(); });
        }
      } catch (...) {
        // Fewer threads than granted (or none), or no room for one: those that run make every
        // item, and the taker makes them itself when none runs.
      }
    });
    budget_.ReturnThreads(granted - threads_.size());
  }

  // Stops the workers after the item each is making, also when an error ends the taker's work;
  // the items not taken are dropped, their bytes given back.
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    budget_.Wake();
    for (std::thread& thread : threads_) thread.join();
    budget_.ReturnThreads(threads_.size());
    for (Item& item : items_) budget_.ReturnBytes(plan_.Account, item.share, item.bytes);
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // The worker threads that run.
  size_t Workers() const { return threads_.size(); }

  // Waits for item i, taken in order (0, 1, ...), and hands it over; throws what its making
  // threw.
  T Take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!items_[i].done) {
      // The taker's own thread makes the next item none has begun: always the one it waits
      // for, an item ahead when its bytes fit now.
      if (next_ < plan_.Count) {
        const size_t j = next_;
        const uint64_t cost = CostOf(j);
        if (j == i || (plan_.TakerWorksAhead && budget_.TryTakeBytes(plan_.Account, cost))) {
          ++next_;
          lock.unlock();
          RunBudget::Share share = RunBudget::Share::kAhead;
          if (j == i) {
            share = budget_.TakeBytes(
                plan_.Account, cost, [] { return true; }, [] { return false; });
          }
          MakeItem(j, cost, share);
          lock.lock();
          continue;
        }
      }
      ready_.wait(lock);
    }
    Item& item = items_[i];
    const std::unique_ptr<T> value = std::move(item.value);
    const std::exception_ptr error = std::move(item.error);
    const uint64_t bytes = item.bytes;
    item.bytes = 0;
    taken_.store(i + 1);
    lock.unlock();
    // Wakes the workers waiting for bytes, also when none are given back: the next item is now
    // the head.
    budget_.ReturnBytes(plan_.Account, item.share, bytes);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }

 private:
  struct Item {
    bool done = false;
    std::unique_ptr<T> value;
    std::exception_ptr error;
    uint64_t bytes = 0;  // held in the budget for it, in share
    RunBudget::Share share = RunBudget::Share::kNone;
  };

  uint64_t CostOf(size_t i) const { return plan_.Cost ? plan_.Cost(i) : 0; }

  void Work() {
    for (;;) {
      size_t i = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_.load() || next_ >= plan_.Count) return;
        i = next_++;
      }
      const uint64_t cost = CostOf(i);
      const RunBudget::Share share = budget_.TakeBytes(
          plan_.Account, cost, [&] { return taken_.load() >= i; }, [&] { return stop_.load(); });
      if (share == RunBudget::Share::kNone) return;  // stopped: nothing will take it
      MakeItem(i, cost, share);
    }
  }

  // Makes item i, whose cost is held in share of the budget, and marks it done.
  void MakeItem(size_t i, uint64_t cost, RunBudget::Share share) {
    Item& item = items_[i];  // only this thread touches it until it is done
    try {
      item.value = std::make_unique<T>(plan_.Make(i));
    } catch (...) {
      item.value.reset();
      item.error = std::current_exception();
    }
    uint64_t held = 0;
    if (item.value && plan_.Held) held = plan_.Held(*item.value);
    if (held > cost) {
      budget_.AddBytes(plan_.Account, share, held - cost);
    } else if (held < cost) {
      budget_.ReturnBytes(plan_.Account, share, cost - held);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      item.share = share;
      item.bytes = held;
      item.done = true;
    }
    ready_.notify_all();
  }

  const WorkPlan<T> plan_;
  RunBudget& budget_;
  std::vector<Item> items_;
  std::mutex mutex_;
  std::condition_variable ready_;  // an item is done
  size_t next_ = 0;                // the next item none has begun
  std::atomic<size_t> taken_{0};   // the items before it are taken
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_ORDERED_WORK_H_
