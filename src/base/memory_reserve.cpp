// Memory held back for the end of a run that found no more.
#include "base/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace cavalith {

namespace {

// The process's one reserve: the handler of failed allocations is the process's too.
std::atomic<void*> memory_reserve{nullptr};
constexpr size_t kMemoryReserve = 64 * 1024;

void GiveBackReserve() {
  std::free(memory_reserve.exchange(nullptr));
  throw std::bad_alloc();
}

}  // namespace

bool HoldMemoryReserve() {
  if (memory_reserve.load() == nullptr) memory_reserve.store(std::malloc(kMemoryReserve));
  std::set_new_handler(GiveBackReserve);
  return memory_reserve.load() != nullptr;
}

}  // namespace cavalith
