// The host side of the module's imported allocator. Programs that host a module (the `kel`
// executable, the tests, the benchmarks and the fuzz targets) link host_allocator.cpp, which
// defines the five __kel_* functions (the executable exports them to the module through its
// dynamic symbol table) and keeps its own tally of what it handed out, independent of the
// module's counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::host {

struct AllocatorTally {
  std::int64_t requests;          // allocation and reallocation requests, refused ones included
  std::int64_t allocated_bytes;   // bytes handed out (reallocation growth included)
  std::int64_t outstanding_bytes; // bytes handed out and not yet released
};

// Exact once the requests it should include have returned; while other threads make requests,
// each figure is a moment's value and the three need not be of the same moment.
AllocatorTally allocator_tally();
// Between calls, when no request is in flight.
void reset_allocator_tally();

// Refuse any request that would take the outstanding bytes past `bytes` (negative: no limit),
// as a real host caps a module. Exact across threads: no two requests together pass it.
void set_memory_limit(std::int64_t bytes);
// The exit status of a process that a refused allocation ends.
inline constexpr int kRefusedAllocationStatus = 3;

// Ends the process as a refused allocation does (one line on standard error, exit status 3) when
// host code running inside a module call cannot allocate `bytes` bytes to `purpose` ("copy a
// delivery"): nothing may unwind out of a host callable into the module's frames.
[[noreturn]] void end_on_host_allocation_failure(std::size_t bytes, const char* purpose);

// Refuse request number n (1-based) of each thread, counted since the last reset; 0 refuses
// none. Meant for single-threaded tests, where it is simply the n-th request.
void refuse_request_number(std::int64_t n);

// The request the allocator refused last (a number or a limit refused it, or the heap could not
// give it): its size (for a reallocation, the new size) and alignment, as the module made it;
// zeros before the first refusal. For single-threaded tests of the allocation-failure handler.
struct RefusedRequest {
  std::size_t size;
  std::size_t align;
  bool operator==(const RefusedRequest&) const = default;
};
RefusedRequest last_refused_request();

// One call of the allocator as a log sees it (tests of an allocation pattern).
struct AllocatorEvent {
  enum Kind { allocate, allocate_zeroed, reallocate, release };
  Kind kind;
  std::size_t size; // the block's size; for a reallocation, the new size
  bool operator==(const AllocatorEvent&) const = default;
};
// Appends every later call of the four allocator functions to *log, in order, refused ones
// included; null stops the log. For single-threaded tests.
void log_allocator_events(std::vector<AllocatorEvent>* log);

} // namespace kel::host
