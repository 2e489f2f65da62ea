#include "host/lib/host_allocator.h"

#include "kel/host.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel::host {
namespace {

std::atomic<std::int64_t> requests{0};
std::atomic<std::int64_t> allocated{0};
std::atomic<std::int64_t> outstanding{0};
std::atomic<std::int64_t> memory_limit{-1};
std::atomic<std::int64_t> refused_request{0};

// Admits a request that grows the outstanding bytes by `growth`, or refuses it.
bool admit(std::int64_t growth) {
  std::int64_t n = requests.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n == refused_request.load(std::memory_order_relaxed)) return false;
  std::int64_t limit = memory_limit.load(std::memory_order_relaxed);
  std::int64_t now = outstanding.fetch_add(growth, std::memory_order_relaxed) + growth;
  if (limit >= 0 && growth > 0 && now > limit) {
    outstanding.fetch_sub(growth, std::memory_order_relaxed);
    return false;
  }
  if (growth > 0) allocated.fetch_add(growth, std::memory_order_relaxed);
  return true;
}

void* raw_alloc(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

} // namespace

AllocatorTally allocator_tally() {
  return {requests.load(), allocated.load(), outstanding.load()};
}
void reset_allocator_tally() {
  requests = 0;
  allocated = 0;
  outstanding = 0;
}
void set_memory_limit(std::int64_t bytes) {
  memory_limit = bytes;
}
void refuse_request_number(std::int64_t n) {
  refused_request = n;
}

} // namespace kel::host

using kel::host::admit;

extern "C" {
// The allocation-failure handler ends the process in the middle of a module call, with the
// call's blocks still held. They are not leaks, so LeakSanitizer (in sanitizer builds) skips
// its at-exit check then.
static int ending_inside_a_call = 0;
__attribute__((visibility("default"))) int __lsan_is_turned_off() {
  return ending_inside_a_call;
}
}

namespace kel::host {

void end_on_host_allocation_failure(std::size_t bytes, const char* purpose) {
  ending_inside_a_call = 1;
  std::fflush(stdout);
  std::fprintf(stderr, "kel: the host could not allocate %zu bytes to %s\n", bytes, purpose);
  std::exit(3);
}

} // namespace kel::host

extern "C" {

__attribute__((visibility("default"))) void* __kel_alloc(std::size_t size, std::size_t align) {
  if (!admit(static_cast<std::int64_t>(size))) return nullptr;
  return kel::host::raw_alloc(size, align);
}

__attribute__((visibility("default"))) void* __kel_alloc_zeroed(std::size_t size,
                                                                std::size_t align) {
  if (!admit(static_cast<std::int64_t>(size))) return nullptr;
  if (align <= alignof(std::max_align_t)) return std::calloc(size == 0 ? 1 : size, 1);
  void* p = kel::host::raw_alloc(size, align);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

__attribute__((visibility("default"))) void*
__kel_realloc(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size) {
  if (!admit(static_cast<std::int64_t>(new_size) - static_cast<std::int64_t>(old_size)))
    return nullptr;
  if (align <= alignof(std::max_align_t)) return std::realloc(ptr, new_size == 0 ? 1 : new_size);
  void* p = kel::host::raw_alloc(new_size, align);
  if (p != nullptr) {
    std::memcpy(p, ptr, old_size < new_size ? old_size : new_size);
    std::free(ptr);
  }
  return p;
}

__attribute__((visibility("default"))) void __kel_dealloc(void* ptr, std::size_t size,
                                                          std::size_t) {
  kel::host::outstanding.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  std::free(ptr);
}

__attribute__((visibility("default"))) void __kel_alloc_error(std::size_t size, std::size_t align) {
  ending_inside_a_call = 1;
  std::fflush(stdout);
  std::fprintf(stderr, "kel: the host refused an allocation of %zu bytes (alignment %zu)\n", size,
               align);
  std::exit(3);
}
}
