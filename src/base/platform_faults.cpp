// The failures a test makes the platform meet on purpose: the same on every system.
#include <atomic>
#include <cerrno>

#include "base/platform.h"

namespace cavalith {

namespace {

// The table of the faults in force, for the process, as the system's calls are.
std::atomic<size_t> injected_processors{0};
std::atomic<int> threads_that_start{-1};
std::atomic<int> fault_kind{0};
std::atomic<int> files_before_fault{0};  // new files still to be made before the fault; -1: none

}  // namespace

void SetPlatformFaults(const PlatformFaults& faults) {
  injected_processors.store(faults.Processors);
  threads_that_start.store(faults.ThreadsThatStart);
  fault_kind.store(static_cast<int>(faults.Fault));
  files_before_fault.store(
      faults.Fault == NewFileFault::kNone || faults.FaultAt <= 0 ? -1 : faults.FaultAt - 1);
}

size_t InjectedProcessorCount() { return injected_processors.load(); }

bool StartWorkerThread() {
  int left = threads_that_start.load();
  while (left >= 0) {
    if (left == 0) return false;
    if (threads_that_start.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

NewFileFault TakeNewFileFault() {
  int before = files_before_fault.load();
  while (before >= 0) {
    if (files_before_fault.compare_exchange_weak(before, before - 1)) {
      return before == 0 ? static_cast<NewFileFault>(fault_kind.load()) : NewFileFault::kNone;
    }
  }
  return NewFileFault::kNone;
}

int NewFileFaultErrno(NewFileFault fault) {
  switch (fault) {
    case NewFileFault::kNoSpace: return ENOSPC;
    case NewFileFault::kTooManyFiles: return EMFILE;
    default: return EAGAIN;
  }
}

}  // namespace cavalith
