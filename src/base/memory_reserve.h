// Memory held back for the end of a run that found no more. One for the process, as the handler
// of failed allocations is.
#ifndef CAVALITH_BASE_MEMORY_RESERVE_H_
#define CAVALITH_BASE_MEMORY_RESERVE_H_

namespace cavalith {

// Holds a little memory back and installs the handler that gives it back to the first
// allocation that fails, which then throws std::bad_alloc: a thrown exception needs memory of
// its own, and the system library's emergency room for it may be missing when the limit was met
// before main; the exception that reports it, and the report of error 40, then find room. Called
// again once the reserve is spent, it holds it anew. False when not even the reserve is there:
// then nothing can be thrown either.
bool HoldMemoryReserve();

}  // namespace cavalith

#endif  // CAVALITH_BASE_MEMORY_RESERVE_H_
