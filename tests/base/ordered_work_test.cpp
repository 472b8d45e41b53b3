// The pool of ordered work and the run's budget: items in their order whatever thread made
// them, an item's exception at its taker, the taker's own thread when no worker starts, and a
// budget that no level of work, nested as a collection nests them, ever exceeds.
#include "base/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "base/run_budget.h"

namespace cavalith {
namespace {

// Every test leaves the platform as it found it.
class OrderedWorkTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPlatformFaults(PlatformFaults()); }
};

// Items come in their order with their own values, however many threads make them, and the
// budget has every thread back once the pool is gone.
TEST_F(OrderedWorkTest, ItemsComeInTheirOrder) {
  for (const size_t threads : {size_t{0}, size_t{1}, size_t{3}, size_t{16}}) {
    SCOPED_TRACE(threads);
    RunBudget budget(LimitsFor(threads + 1));
    std::mutex mutex;
    std::set<std::thread::id> makers;
    {
      WorkPlan<std::string> plan;
      plan.Count = 500;
      plan.Threads = threads;
      plan.Make = [&](size_t i) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          makers.insert(std::this_thread::get_id());
        }
        return std::to_string(i * 7);
      };
      OrderedWork<std::string> work(std::move(plan), budget);
      EXPECT_EQ(work.Workers(), threads);
      for (size_t i = 0; i < 500; ++i) ASSERT_EQ(work.Take(i), std::to_string(i * 7)) << i;
    }
    EXPECT_GE(makers.size(), 1u);
    EXPECT_LE(makers.size(), threads + 1);
    EXPECT_EQ(budget.Now().Threads, 0u);
  }
}

// An item's exception comes to its taker, at that item, and the items after it still come; a
// pool dropped with items not taken stops and gives their bytes back.
TEST_F(OrderedWorkTest, AnItemsExceptionComesToItsTaker) {
  for (const size_t threads : {size_t{0}, size_t{4}}) {
    SCOPED_TRACE(threads);
    RunBudget budget(LimitsFor(threads + 1));
    {
      WorkPlan<int> plan;
      plan.Count = 40;
      plan.Threads = threads;
      plan.Cost = [](size_t) { return uint64_t{1000}; };
      plan.Held = [](const int&) { return uint64_t{10}; };
      plan.Make = [](size_t i) {
        if (i == 5) throw std::runtime_error("item 5");
        if (i == 6) throw std::bad_alloc();
        return static_cast<int>(i);
      };
      OrderedWork<int> work(std::move(plan), budget);
      for (size_t i = 0; i < 5; ++i) EXPECT_EQ(work.Take(i), static_cast<int>(i));
      EXPECT_THROW(work.Take(5), std::runtime_error);
      EXPECT_THROW(work.Take(6), std::bad_alloc);
      EXPECT_EQ(work.Take(7), 7);
    }
    EXPECT_EQ(budget.Now().PictureBytes, 0u);
  }
}

// Where no worker thread starts, for the budget has none or the system starts none, the taker
// makes every item on its own thread, and the threads granted go back to the budget.
TEST_F(OrderedWorkTest, TheTakerWorksAloneWhenNoThreadStarts) {
  struct Case {
    const char* what;
    size_t processors;
    int threads_that_start;
    size_t workers;
  };
  const Case cases[] = {
      {"one processor", 1, -1, 0},
      {"no thread starts", 8, 0, 0},
      {"two of seven start", 8, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformFaults faults;
    faults.ThreadsThatStart = c.threads_that_start;
    SetPlatformFaults(faults);
    RunBudget budget(LimitsFor(c.processors));
    std::atomic<size_t> on_taker{0};
    const std::thread::id taker = std::this_thread::get_id();
    {
      WorkPlan<size_t> plan;
      plan.Count = 50;
      plan.Threads = 16;
      plan.Make = [&](size_t i) {
        if (std::this_thread::get_id() == taker) ++on_taker;
        return i;
      };
      OrderedWork<size_t> work(std::move(plan), budget);
      EXPECT_EQ(work.Workers(), c.workers);
      EXPECT_EQ(budget.Now().Threads, c.workers);
      for (size_t i = 0; i < 50; ++i) ASSERT_EQ(work.Take(i), i);
    }
    if (c.workers == 0) {
      EXPECT_EQ(on_taker.load(), 50u);
    }
    EXPECT_EQ(budget.Now().Threads, 0u);
  }
}

// A collection's nesting on 128 processors: a thousand games, each a pool of tiny pictures with
// bytes of their own, each picture an output in its turn. The budget's threads, outputs and
// bytes are never exceeded, every item of every level comes, and everything comes back.
TEST_F(OrderedWorkTest, NestedWorkNeverExceedsTheBudget) {
  PlatformFaults faults;
  faults.Processors = 128;
  SetPlatformFaults(faults);
  BudgetLimits limits = LimitsFor(UsableProcessorCount());
  ASSERT_EQ(limits.Threads, 127u);
  limits.PictureBytes = 1 << 20;   // a few pictures at once
  limits.MessageBytes = 64 << 10;  // a few games' messages at once
  RunBudget budget(limits);
  constexpr size_t kGames = 1000;
  constexpr size_t kPictures = 6;
  constexpr uint64_t kPictureBytes = 200 << 10;
  std::atomic<size_t> pictures_written{0};
  WorkPlan<std::string> games;
  games.Count = kGames;
  games.Threads = 128;
  games.Account = HeldBytes::kMessages;
  games.Held = [](const std::string& messages) { return messages.size(); };
  games.Make = [&](size_t game) {
    WorkPlan<uint64_t> pictures;
    pictures.Count = kPictures;
    pictures.Threads = 128;
    pictures.Cost = [](size_t) { return kPictureBytes; };
    pictures.Held = [](const uint64_t& bytes) { return bytes; };
    pictures.Make = [&](size_t picture) {
      const RunBudget::Held now = budget.Now();
      EXPECT_LE(now.PictureBytes, limits.PictureBytes);
      return uint64_t{1000} + game + picture;
    };
    OrderedWork<uint64_t> work(std::move(pictures), budget);
    std::string messages;
    for (size_t picture = 0; picture < kPictures; ++picture) {
      const uint64_t value = work.Take(picture);
      EXPECT_EQ(value, 1000 + game + picture);
      budget.TakeOutput();  // the picture written in its turn
      ++pictures_written;
      budget.ReturnOutput();
      messages.append(1000, 'x');
    }
    return messages;
  };
  {
    OrderedWork<std::string> work(std::move(games), budget);
    for (size_t game = 0; game < kGames; ++game) ASSERT_EQ(work.Take(game).size(), 6000u);
  }
  EXPECT_EQ(pictures_written.load(), kGames * kPictures);
  const RunBudget::Held peak = budget.Peak();
  EXPECT_LE(peak.Threads, limits.Threads);
  EXPECT_GT(peak.Threads, 1u);
  EXPECT_LE(peak.Outputs, limits.Outputs);
  EXPECT_LE(peak.PictureBytes, limits.PictureBytes);
  // A game's messages are counted once it is done; past the bound no new game begins, so at
  // most those under way when it was reached come on top.
  EXPECT_LE(peak.MessageBytes, limits.MessageBytes + (limits.Threads + 1) * 6000);
  const RunBudget::Held now = budget.Now();
  EXPECT_EQ(now.Threads, 0u);
  EXPECT_EQ(now.Outputs, 0);
  EXPECT_EQ(now.PictureBytes, 0u);
  EXPECT_EQ(now.MessageBytes, 0u);
}

// Work ahead waits for the bytes of work ahead; the item the taker waits for goes within the
// heads' share, and one larger than that share goes alone: nothing waits for ever.
TEST_F(OrderedWorkTest, BytesAheadWaitAndTheHeadAlwaysGoes) {
  BudgetLimits limits = LimitsFor(5);
  limits.PictureBytes = 1000;
  RunBudget budget(limits);
  std::atomic<uint64_t> most{0};
  {
    WorkPlan<int> plan;
    plan.Count = 30;
    plan.Threads = 4;
    // Every third item is larger than the whole account.
    plan.Cost = [](size_t i) { return i % 3 == 0 ? uint64_t{5000} : uint64_t{300}; };
    plan.Held = [](const int&) { return uint64_t{100}; };
    plan.Make = [&](size_t i) {
      const uint64_t now = budget.Now().PictureBytes;
      uint64_t seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      return static_cast<int>(i);
    };
    OrderedWork<int> work(std::move(plan), budget);
    for (size_t i = 0; i < 30; ++i) ASSERT_EQ(work.Take(i), static_cast<int>(i));
  }
  // The share ahead (500) and one oversized head alone.
  EXPECT_LE(most.load(), 500u + 5000u);
  EXPECT_EQ(budget.Now().PictureBytes, 0u);
}

// The budget's outputs in their turn: taken up to the limit, a further one waits for one to
// come back; those ahead of their turn are refused once all are taken.
TEST_F(OrderedWorkTest, OutputsWaitAndOutputsAheadAreRefused) {
  BudgetLimits limits = LimitsFor(2);
  limits.Outputs = 2;
  limits.OutputsAhead = 1;
  RunBudget budget(limits);
  budget.TakeOutput();
  budget.TakeOutput();
  std::atomic<bool> third{false};
  std::thread waiter([&] {
    budget.TakeOutput();
    third.store(true);
    budget.ReturnOutput();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(third.load());
  budget.ReturnOutput();
  waiter.join();
  EXPECT_TRUE(third.load());
  budget.ReturnOutput();
  EXPECT_TRUE(budget.TryTakeOutputAhead());
  EXPECT_FALSE(budget.TryTakeOutputAhead());
  budget.ReturnOutputAhead();
  EXPECT_TRUE(budget.TryTakeOutputAhead());
  budget.ReturnOutputAhead();
  EXPECT_EQ(budget.Peak().Outputs, 2);
}

}  // namespace
}  // namespace cavalith
