// The process's heap in a program that links the host allocator with mimalloc.
//
// It is mimalloc, for the host's own data and the module's blocks alike (host_allocator.cpp
// says why), unless the address space is limited to less than mimalloc needs: it takes memory
// from the system in 32 MiB segments, beside the 1 GiB arena it is given at start-up, and under a
// limit below about 39 MiB it could not serve even the first request of the program's start-up
// (a static initialiser's), so that the process ended before main. Under a limit of less than
// kRoomForMimalloc the heap is therefore the C library's. The choice is made at the first
// request, before any block exists, and never changes: every block goes back to the heap it came
// from.
//
// For that, every C function that hands out or takes back heap memory is defined here, in the
// program, ahead of both heaps' own, and passes the request to the chosen heap. The program
// links the C library ahead of mimalloc, so the C library's own entry points (__libc_malloc and
// the others, which libmimalloc defines too) are the C library's.
#include "host/lib/process_heap.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mimalloc.h>
#include <new>
#include <sys/resource.h>

namespace kel::host {
namespace {

// Below this limit of the address space the heap is the C library's.
constexpr rlim_t kRoomForMimalloc = rlim_t{1} << 30;

enum class Heap : int { undecided, mimalloc, libc };
std::atomic<Heap> chosen{Heap::undecided};

Heap choose() {
  rlimit limit{};
  const bool room = getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
                    limit.rlim_cur >= kRoomForMimalloc;
  return room ? Heap::mimalloc : Heap::libc;
}

// The arena that mimalloc takes its memory from first: address space only until touched, never
// given back. A call's blocks are released at its end and the next call asks for the same sizes
// again; memory that went back to the OS in between would cost its page faults, and the
// kernel's clearing of every page, once more. Beyond the arena mimalloc maps more as it needs.
constexpr std::size_t kArenaBytes = std::size_t{1} << 30;

// Before main, and so before the first large request. The heap's pages are the kernel's usual
// 4 KiB ones, not mimalloc's large OS pages (MADV_HUGEPAGE on its mappings): on a machine whose
// kernel gives free memory back to its host (a virtual machine with free page reporting, as the
// one measured), a 2 MiB page that was not just freed comes slowly. There, touching 1.5 GB cost
// 2.3 to 5.3 s of system time in 2 MiB pages, 0.8 s in 4 KiB ones and 0.07 s in 2 MiB pages the
// process had just freed; a call's first restart at 10^5 variables, which touches that much, cost
// 5.5 s of system time in a process of its own with large pages and 0.6 s without, and
// generation, set-up and the steps before a restart at 10^4 and 10^5 variables were no slower. A
// reservation that fails (an address-space limit) leaves the heap mapping memory as it goes.
[[gnu::constructor]] void configure_heap() {
  if (!heap_is_mimalloc()) return;
  mi_reserve_os_memory(kArenaBytes, /*commit=*/true, /*allow_large=*/false);
}

bool valid_alignment(std::size_t align) {
  return align != 0 && (align & (align - 1)) == 0 && align % sizeof(void*) == 0;
}

} // namespace

bool heap_is_mimalloc() {
  Heap heap = chosen.load(std::memory_order_relaxed);
  if (__builtin_expect(heap == Heap::undecided, 0)) {
    // The first request comes before any thread is started; a race would choose alike.
    heap = choose();
    chosen.store(heap, std::memory_order_relaxed);
  }
  return heap == Heap::mimalloc;
}

} // namespace kel::host

using kel::host::heap_is_mimalloc;

// ---- The C library's functions, passed to the chosen heap ----

extern "C" {

void* malloc(std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_malloc(size) : __libc_malloc(size);
}

void free(void* ptr) noexcept {
  if (heap_is_mimalloc())
    mi_free(ptr);
  else
    __libc_free(ptr);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_calloc(count, size) : __libc_calloc(count, size);
}

void* realloc(void* ptr, std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_realloc(ptr, size) : __libc_realloc(ptr, size);
}

void* reallocarray(void* ptr, std::size_t count, std::size_t size) noexcept {
  if (heap_is_mimalloc()) return mi_reallocarray(ptr, count, size);
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(ptr, bytes);
}

void* memalign(std::size_t align, std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_memalign(align, size) : __libc_memalign(align, size);
}

void* aligned_alloc(std::size_t align, std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_aligned_alloc(align, size) : __libc_memalign(align, size);
}

int posix_memalign(void** out, std::size_t align, std::size_t size) noexcept {
  if (heap_is_mimalloc()) return mi_posix_memalign(out, align, size);
  if (!kel::host::valid_alignment(align)) return EINVAL;
  void* p = __libc_memalign(align, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_valloc(size) : __libc_valloc(size);
}

void* pvalloc(std::size_t size) noexcept {
  return heap_is_mimalloc() ? mi_pvalloc(size) : __libc_pvalloc(size);
}

std::size_t malloc_usable_size(void* ptr) noexcept {
  if (heap_is_mimalloc()) return mi_malloc_usable_size(ptr);
  // The C library's, the next definition after this program's (it has no other name).
  using UsableSize = std::size_t (*)(void*);
  static const auto libc = reinterpret_cast<UsableSize>(dlsym(RTLD_NEXT, "malloc_usable_size"));
  return libc != nullptr && ptr != nullptr ? libc(ptr) : 0;
}

} // extern "C"

// ---- The global operator new and delete, replaced ----
//
// Debian's libmimalloc replaces them too, but its operator new is built as C and aborts when it
// cannot allocate, where the standard one throws std::bad_alloc (after trying the new-handler),
// which the host catches and reports as running out of memory. These go to malloc and
// aligned_alloc above, and keep the standard's failure behaviour.
namespace {

void* new_block(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  for (;;) {
    void* p = align <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(align, (size + align - 1) / align * align);
    if (p != nullptr) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* new_block_or_null(std::size_t size, std::size_t align) noexcept {
  try {
    return new_block(size, align);
  } catch (...) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

} // namespace

void* operator new(std::size_t size) {
  return new_block(size, kPlain);
}
void* operator new[](std::size_t size) {
  return new_block(size, kPlain);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return new_block_or_null(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return new_block_or_null(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return new_block(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return new_block(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return new_block_or_null(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return new_block_or_null(size, static_cast<std::size_t>(align));
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
