// The module's allocator: every request first updates the three exported memory counters
// (current, then total, then peak; relaxed atomics) and only then calls the host. A refused
// request stays counted and goes to the host's __kel_alloc_error, which does not return.
//
// Included by allocator.h in module code (KEL_METERED_ALLOCATOR) alone. Each operation is
// inlined into its caller: in metered code a call that is not inlined also pays a commit at
// its return, two atomic updates, and a Vec's growth, copy and release make one or more such
// calls per list. Inlined, the counters' updates and the host call stay on the same path, in
// the same order, and the memory figures are the same.
#pragma once

#include "kel-binary/include/kel/host.h"
#include "runtime/include/kel/runtime/counters.h"

#include <cstddef>
#include <cstdint>

namespace kel::rt {
namespace metered {

// One atomic signed maximum (an `atomicrmw max`, expanded to its compare-and-swap loop only by
// the code generator, after metering): the charge of a request never depends on the peak's
// current value or on how often other threads won the race.
[[gnu::always_inline]] inline void count_growth(std::int64_t delta) {
  std::int64_t before = __atomic_fetch_add(&__curr_memory_usage, delta, __ATOMIC_RELAXED);
  __atomic_fetch_add(&__total_memory_usage, delta > 0 ? delta : 0, __ATOMIC_RELAXED);
  __atomic_fetch_max(&__max_memory_usage, before, __ATOMIC_RELAXED);
}

} // namespace metered

[[gnu::always_inline]] inline void* allocate(std::size_t size, std::size_t align) {
  metered::count_growth(static_cast<std::int64_t>(size));
  void* p = __kel_alloc(size, align);
  if (__builtin_expect(p == nullptr, 0)) __kel_alloc_error(size, align);
  return p;
}

[[gnu::always_inline]] inline void* allocate_zeroed(std::size_t size, std::size_t align) {
  metered::count_growth(static_cast<std::int64_t>(size));
  void* p = __kel_alloc_zeroed(size, align);
  if (__builtin_expect(p == nullptr, 0)) __kel_alloc_error(size, align);
  return p;
}

[[gnu::always_inline]] inline void* reallocate(void* ptr, std::size_t old_size, std::size_t align,
                                               std::size_t new_size) {
  metered::count_growth(static_cast<std::int64_t>(new_size) - static_cast<std::int64_t>(old_size));
  void* p = __kel_realloc(ptr, old_size, align, new_size);
  if (__builtin_expect(p == nullptr, 0)) __kel_alloc_error(new_size, align);
  return p;
}

[[gnu::always_inline]] inline void deallocate(void* ptr, std::size_t size, std::size_t align) {
  __atomic_fetch_sub(&__curr_memory_usage, static_cast<std::int64_t>(size), __ATOMIC_RELAXED);
  __kel_dealloc(ptr, size, align);
}

} // namespace kel::rt
