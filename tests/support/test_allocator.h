// The host allocator of unit-test binaries that link the module's code statically: the five
// __kel_* functions over the C library, with a tally of what is outstanding, an optional
// refusal of the n-th request (for allocation-failure tests) and an optional log of every call
// (for tests of an allocation pattern).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::test {

struct AllocatorTally {
  std::int64_t requests;          // allocate, allocate zeroed and reallocate calls so far
  std::int64_t outstanding_bytes; // bytes handed out and not yet released
  std::int64_t allocated_bytes;   // bytes handed out in all (growth of reallocations included)
};

AllocatorTally tally();
void reset_tally();
// Makes request number n (1-based, counted from the last reset) return null. 0 disables.
void refuse_request(std::int64_t n);

struct AllocatorEvent {
  enum Kind { allocate, allocate_zeroed, reallocate, release };
  Kind kind;
  std::size_t size; // the block's size; for a reallocation, the new size
  bool operator==(const AllocatorEvent&) const = default;
};
// Appends every later call of the allocator to *log, in order; null stops the log.
void log_events(std::vector<AllocatorEvent>* log);

} // namespace kel::test
