// The module's allocator: every request first updates the three exported memory counters
// (current, then total, then peak; relaxed atomics) and only then calls the host. A refused
// request stays counted and goes to the host's __kel_alloc_error, which does not return.
#include "kel-binary/include/kel/host.h"
#include "runtime/include/kel/runtime/allocator.h"
#include "runtime/include/kel/runtime/counters.h"

#include <cstdint>

namespace kel::rt {
namespace {

// One atomic signed maximum (an `atomicrmw max`, expanded to its compare-and-swap loop only by
// the code generator, after metering): the charge of a request never depends on the peak's
// current value or on how often other threads won the race.
void raise_peak(std::int64_t candidate) {
  __atomic_fetch_max(&__max_memory_usage, candidate, __ATOMIC_RELAXED);
}

void count_growth(std::int64_t delta) {
  std::int64_t before = __atomic_fetch_add(&__curr_memory_usage, delta, __ATOMIC_RELAXED);
  __atomic_fetch_add(&__total_memory_usage, delta > 0 ? delta : 0, __ATOMIC_RELAXED);
  raise_peak(before);
}

} // namespace

void* allocate(std::size_t size, std::size_t align) {
  count_growth(static_cast<std::int64_t>(size));
  void* p = __kel_alloc(size, align);
  if (p == nullptr) __kel_alloc_error(size, align);
  return p;
}

void* allocate_zeroed(std::size_t size, std::size_t align) {
  count_growth(static_cast<std::int64_t>(size));
  void* p = __kel_alloc_zeroed(size, align);
  if (p == nullptr) __kel_alloc_error(size, align);
  return p;
}

void* reallocate(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size) {
  count_growth(static_cast<std::int64_t>(new_size) - static_cast<std::int64_t>(old_size));
  void* p = __kel_realloc(ptr, old_size, align, new_size);
  if (p == nullptr) __kel_alloc_error(new_size, align);
  return p;
}

void deallocate(void* ptr, std::size_t size, std::size_t align) {
  __atomic_fetch_sub(&__curr_memory_usage, static_cast<std::int64_t>(size), __ATOMIC_RELAXED);
  __kel_dealloc(ptr, size, align);
}

} // namespace kel::rt
