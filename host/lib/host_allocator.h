// The host side of the module's imported allocator. The `kel` executable defines the five
// __kel_* functions (exported to the module through the executable's dynamic symbol table) and
// keeps its own tally of what it handed out, independent of the module's counters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kel::host {

struct AllocatorTally {
  std::int64_t requests;          // allocation and reallocation requests
  std::int64_t allocated_bytes;   // bytes handed out (reallocation growth included)
  std::int64_t outstanding_bytes; // bytes handed out and not yet released
};

AllocatorTally allocator_tally();
void reset_allocator_tally();

// Refuse any request that would take the outstanding bytes past `bytes` (negative: no limit),
// as a real host caps a module.
void set_memory_limit(std::int64_t bytes);
// Ends the process as a refused allocation does (one line on standard error, exit status 3) when
// host code running inside a module call cannot allocate `bytes` bytes to `purpose` ("copy a
// delivery"): nothing may unwind out of a host callable into the module's frames.
[[noreturn]] void end_on_host_allocation_failure(std::size_t bytes, const char* purpose);

// Refuse request number n (1-based, counted since the last reset); 0 refuses none.
void refuse_request_number(std::int64_t n);

} // namespace kel::host
