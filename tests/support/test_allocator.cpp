/*
 * Serves the module's allocation calls from the C heap while keeping counters and an optional log.
 * A request is logged first, then numbered and checked for refusal, and only then added to the
 * byte counts, so a refused one is logged and counted but moves no bytes. Releases are logged
 * without taking a request number. The counters are atomic but the log is not, so logging needs
 * calls from one thread at a time.
 */
#include "tests/support/test_allocator.h"

#include "kel/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel::test {
namespace {
std::atomic<std::int64_t> requests{0};
std::atomic<std::int64_t> outstanding{0};
std::atomic<std::int64_t> allocated{0};
std::atomic<std::int64_t> refused_request{0};
std::vector<AllocatorEvent>* event_log = nullptr;

void log_event(AllocatorEvent::Kind kind, std::size_t size) {
  if (event_log) event_log->push_back({kind, size});
}

bool refuse_this() {
  // fetch_add returns the count before this call, hence the + 1. The match is exact: with 3 set,
  // request 3 fails and request 4 goes through.
  std::int64_t n = requests.fetch_add(1) + 1;
  return n == refused_request.load();
}

void* raw(std::size_t size, std::size_t align) {
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 128, though the
  // tally still counts 100.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}
} // namespace

AllocatorTally tally() {
  return {requests.load(), outstanding.load(), allocated.load()};
}
// Blocks held across a reset drive the outstanding count below zero when released. The refusal
// number is kept and applies to the new count.
void reset_tally() {
  requests = 0;
  outstanding = 0;
  allocated = 0;
}
void refuse_request(std::int64_t n) {
  refused_request = n;
}
void log_events(std::vector<AllocatorEvent>* log) {
  event_log = log;
}

} // namespace kel::test

using namespace kel::test;

extern "C" {
// The allocation-failure handler ends the process in the middle of a module call, with the
// call's blocks still held. They are not leaks, so LeakSanitizer (in sanitizer builds) skips
// its at-exit check then.
static int ending_inside_a_call = 0;
__attribute__((visibility("default"))) int __lsan_is_turned_off() {
  return ending_inside_a_call;
}
}

extern "C" {
void* __kel_alloc(std::size_t size, std::size_t align) {
  log_event(AllocatorEvent::allocate, size);
  if (refuse_this()) return nullptr;
  outstanding += size;
  allocated += size;
  return raw(size, align);
}
void* __kel_alloc_zeroed(std::size_t size, std::size_t align) {
  log_event(AllocatorEvent::allocate_zeroed, size);
  if (refuse_this()) return nullptr;
  outstanding += size;
  allocated += size;
  void* p = raw(size, align);
  if (p) std::memset(p, 0, size);
  return p;
}
void* __kel_realloc(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size) {
  log_event(AllocatorEvent::reallocate, new_size);
  // Refusal comes before the block is touched, so the caller still owns ptr with its contents.
  if (refuse_this()) return nullptr;
  // Signed, because shrinking from 100 to 40 must add -60; the running total below counts growth
  // only.
  outstanding += static_cast<std::int64_t>(new_size) - static_cast<std::int64_t>(old_size);
  if (new_size > old_size) allocated += new_size - old_size;
  if (align <= alignof(std::max_align_t)) return std::realloc(ptr, new_size);
  // realloc does not promise an alignment above max_align_t, so such a block is moved by hand.
  void* p = raw(new_size, align);
  if (p) std::memcpy(p, ptr, old_size < new_size ? old_size : new_size);
  std::free(ptr);
  return p;
}
void __kel_dealloc(void* ptr, std::size_t size, std::size_t) {
  log_event(AllocatorEvent::release, size);
  outstanding -= size;
  std::free(ptr);
}
extern std::int64_t __curr_memory_usage;
extern std::int64_t __total_memory_usage;
void __kel_alloc_error(std::size_t size, std::size_t align) {
  // Must be set before exit, which triggers the leak check that reads it.
  ending_inside_a_call = 1;
  std::fprintf(stderr,
               "test host: refused an allocation of %zu bytes (alignment %zu); module counters: "
               "current %ld, total %ld\n",
               size, align, static_cast<long>(__curr_memory_usage),
               static_cast<long>(__total_memory_usage));
  std::exit(3);
}
}
