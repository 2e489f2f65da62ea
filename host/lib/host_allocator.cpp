// The host allocator: the five __kel_* functions that a module imports, over one heap, with the
// host's own tally of what it handed out.
//
// The heap is mimalloc, in 4 KiB pages (process_heap.cpp says why not in 2 MiB ones), with an
// arena it takes its memory from first. It is the process's malloc too
// (process_heap.cpp), so the host's own data (the challenge it generates or reads) lives in the
// same heap; under an address-space limit too small for mimalloc both are the C library's.
// Sanitizer builds use the C library's heap always (KEL_HOST_HEAP=libc): their runtimes
// intercept malloc, not mimalloc's own entry points.
//
// The tally costs at most one shared read-modify-write per request: the outstanding bytes, which
// an exact memory limit has to see across threads. The number of requests and the bytes handed
// out are kept per thread, written only by that thread with a plain load and store, and summed
// when read.
#include "host/lib/host_allocator.h"

#include "host/lib/process_heap.h"
#include "kel-binary/include/kel/host.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if KEL_HOST_HEAP_MIMALLOC
#include <mimalloc.h>
#endif

namespace kel::host {
namespace {

// ---- The heap ----

// The C library's heap. malloc(0) may give null, which would read as a refusal; the module never
// asks for 0 bytes, but a host's own caller might.
void* libc_alloc(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return libc_malloc(size);
  return libc_memalign(align, size);
}
void* libc_alloc_zeroed(std::size_t size, std::size_t align) {
  if (align <= alignof(std::max_align_t)) return libc_calloc(size == 0 ? 1 : size, 1);
  void* p = libc_alloc(size, align);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}
void* libc_realloc_block(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size) {
  if (align <= alignof(std::max_align_t)) return libc_realloc(ptr, new_size == 0 ? 1 : new_size);
  void* p = libc_alloc(new_size, align);
  if (p != nullptr) {
    std::memcpy(p, ptr, old_size < new_size ? old_size : new_size);
    libc_free(ptr);
  }
  return p;
}

// mimalloc, unless the process's heap is the C library's (process_heap.h).
void* heap_alloc(std::size_t size, std::size_t align) {
#if KEL_HOST_HEAP_MIMALLOC
  if (heap_is_mimalloc()) return mi_malloc_aligned(size, align);
#endif
  return libc_alloc(size, align);
}
void* heap_alloc_zeroed(std::size_t size, std::size_t align) {
#if KEL_HOST_HEAP_MIMALLOC
  if (heap_is_mimalloc()) return mi_zalloc_aligned(size, align);
#endif
  return libc_alloc_zeroed(size, align);
}
void* heap_realloc(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size) {
#if KEL_HOST_HEAP_MIMALLOC
  if (heap_is_mimalloc()) return mi_realloc_aligned(ptr, new_size, align);
#endif
  return libc_realloc_block(ptr, old_size, align, new_size);
}
void heap_free(void* ptr, [[maybe_unused]] std::size_t size, [[maybe_unused]] std::size_t align) {
#if KEL_HOST_HEAP_MIMALLOC
  if (heap_is_mimalloc()) return mi_free_size_aligned(ptr, size, align);
#endif
  libc_free(ptr);
}

// ---- The tally ----

// One thread's requests and bytes handed out. Only the thread that holds the record writes it;
// readers on other threads see each figure whole (relaxed atomics compile to plain moves).
struct alignas(64) ThreadTally {
  std::atomic<std::int64_t> requests{0};
  std::atomic<std::int64_t> allocated{0};
  ThreadTally* next = nullptr; // every record ever made, newest first
  bool held = false;           // by a running thread; guarded by records_mutex
};

// Records are never freed: a thread that ends leaves its figures in its record for the sums, and
// the next thread to start takes the record over and goes on adding to them.
std::atomic<ThreadTally*> records{nullptr};
std::mutex records_mutex;

std::atomic<std::int64_t> outstanding{0};
std::atomic<std::int64_t> memory_limit{-1};
std::atomic<std::int64_t> refused_request{0};

std::atomic<std::vector<AllocatorEvent>*> event_log{nullptr};

void log_event(AllocatorEvent::Kind kind, std::size_t size) {
  std::vector<AllocatorEvent>* log = event_log.load(std::memory_order_relaxed);
  if (__builtin_expect(log != nullptr, 0)) log->push_back({kind, size});
}

thread_local ThreadTally* this_thread = nullptr;

// Gives the thread's record back when the thread ends.
struct Holder {
  ThreadTally* record = nullptr;
  ~Holder() {
    if (record == nullptr) return;
    std::lock_guard<std::mutex> lock(records_mutex);
    record->held = false;
    this_thread = nullptr;
  }
};
thread_local Holder holder;

[[gnu::noinline]] ThreadTally& take_record() {
  std::lock_guard<std::mutex> lock(records_mutex);
  ThreadTally* record = records.load(std::memory_order_relaxed);
  while (record != nullptr && record->held)
    record = record->next;
  if (record == nullptr) {
    record = new ThreadTally;
    record->next = records.load(std::memory_order_relaxed);
    records.store(record, std::memory_order_release);
  }
  record->held = true;
  holder.record = record;
  this_thread = record;
  return *record;
}

ThreadTally& thread_tally() {
  ThreadTally* record = this_thread;
  if (__builtin_expect(record != nullptr, 1)) return *record;
  return take_record();
}

void add(std::atomic<std::int64_t>& figure, std::int64_t amount) {
  figure.store(figure.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// Takes `bytes` (> 0) into the outstanding bytes unless that would pass the memory limit.
bool reserve(std::int64_t bytes) {
  const std::int64_t limit = memory_limit.load(std::memory_order_relaxed);
  if (limit < 0) {
    outstanding.fetch_add(bytes, std::memory_order_relaxed);
    return true;
  }
  std::int64_t now = outstanding.load(std::memory_order_relaxed);
  do {
    if (now > limit - bytes) return false;
  } while (!outstanding.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  return true;
}

// A request for more than the signed 64-bit range is refused before it is counted as growth.
constexpr std::size_t kLargestRequest = static_cast<std::size_t>(INT64_MAX);

std::int64_t growth_of(std::size_t old_size, std::size_t new_size) {
  return static_cast<std::int64_t>(new_size) - static_cast<std::int64_t>(old_size);
}

// Counts a request for a block of `new_size` bytes in place of one of `old_size` (0 for a new
// block) and admits or refuses it.
bool admit(ThreadTally& mine, std::size_t old_size, std::size_t new_size) {
  const std::int64_t n = mine.requests.load(std::memory_order_relaxed) + 1;
  mine.requests.store(n, std::memory_order_relaxed);
  if (n == refused_request.load(std::memory_order_relaxed) || new_size > kLargestRequest)
    return false;
  const std::int64_t growth = growth_of(old_size, new_size);
  if (growth <= 0) {
    outstanding.fetch_add(growth, std::memory_order_relaxed);
    return true;
  }
  if (!reserve(growth)) return false;
  add(mine.allocated, growth);
  return true;
}

// The heap refused what the tally admitted: the bytes were never handed out.
void take_back(ThreadTally& mine, std::size_t old_size, std::size_t new_size) {
  const std::int64_t growth = growth_of(old_size, new_size);
  outstanding.fetch_sub(growth, std::memory_order_relaxed);
  if (growth > 0) add(mine.allocated, -growth);
}

std::atomic<std::size_t> refused_size{0};
std::atomic<std::size_t> refused_align{0};

// Notes the request that is refused, for last_refused_request().
std::nullptr_t refused(std::size_t size, std::size_t align) {
  refused_size.store(size, std::memory_order_relaxed);
  refused_align.store(align, std::memory_order_relaxed);
  return nullptr;
}

} // namespace

AllocatorTally allocator_tally() {
  AllocatorTally tally{0, 0, outstanding.load(std::memory_order_relaxed)};
  for (ThreadTally* r = records.load(std::memory_order_acquire); r != nullptr; r = r->next) {
    tally.requests += r->requests.load(std::memory_order_relaxed);
    tally.allocated_bytes += r->allocated.load(std::memory_order_relaxed);
  }
  return tally;
}

void reset_allocator_tally() {
  for (ThreadTally* r = records.load(std::memory_order_acquire); r != nullptr; r = r->next) {
    r->requests.store(0, std::memory_order_relaxed);
    r->allocated.store(0, std::memory_order_relaxed);
  }
  outstanding.store(0, std::memory_order_relaxed);
}

void set_memory_limit(std::int64_t bytes) {
  memory_limit.store(bytes, std::memory_order_relaxed);
}

void refuse_request_number(std::int64_t n) {
  refused_request.store(n, std::memory_order_relaxed);
}

void log_allocator_events(std::vector<AllocatorEvent>* log) {
  event_log.store(log, std::memory_order_relaxed);
}

RefusedRequest last_refused_request() {
  return {refused_size.load(std::memory_order_relaxed),
          refused_align.load(std::memory_order_relaxed)};
}

} // namespace kel::host

using kel::host::admit;
using kel::host::AllocatorEvent;
using kel::host::log_event;
using kel::host::refused;
using kel::host::take_back;
using kel::host::thread_tally;
using kel::host::ThreadTally;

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
  std::exit(kel::host::kRefusedAllocationStatus);
}

} // namespace kel::host

extern "C" {

KEL_EXPORT void* __kel_alloc(std::size_t size, std::size_t align) {
  log_event(AllocatorEvent::allocate, size);
  ThreadTally& mine = thread_tally();
  if (!admit(mine, 0, size)) return refused(size, align);
  void* p = kel::host::heap_alloc(size, align);
  if (p != nullptr) return p;
  take_back(mine, 0, size);
  return refused(size, align);
}

KEL_EXPORT void* __kel_alloc_zeroed(std::size_t size, std::size_t align) {
  log_event(AllocatorEvent::allocate_zeroed, size);
  ThreadTally& mine = thread_tally();
  if (!admit(mine, 0, size)) return refused(size, align);
  void* p = kel::host::heap_alloc_zeroed(size, align);
  if (p != nullptr) return p;
  take_back(mine, 0, size);
  return refused(size, align);
}

KEL_EXPORT void* __kel_realloc(void* ptr, std::size_t old_size, std::size_t align,
                               std::size_t new_size) {
  log_event(AllocatorEvent::reallocate, new_size);
  ThreadTally& mine = thread_tally();
  if (!admit(mine, old_size, new_size)) return refused(new_size, align);
  void* p = kel::host::heap_realloc(ptr, old_size, align, new_size);
  if (p != nullptr) return p;
  take_back(mine, old_size, new_size);
  return refused(new_size, align);
}

KEL_EXPORT void __kel_dealloc(void* ptr, std::size_t size, std::size_t align) {
  log_event(AllocatorEvent::release, size);
  kel::host::outstanding.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  kel::host::heap_free(ptr, size, align);
}

KEL_EXPORT void __kel_alloc_error(std::size_t size, std::size_t align) {
  ending_inside_a_call = 1;
  std::fflush(stdout);
  std::fprintf(stderr, "kel: the host refused an allocation of %zu bytes (alignment %zu)\n", size,
               align);
  std::exit(kel::host::kRefusedAllocationStatus);
}
}
