// The allocator of programs that link the challenge code as a plain library (the `kel` host,
// the text-form tests): straight to the C library, no counters. A refused request is fatal.
#include "runtime/include/kel/runtime/allocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel::rt {
namespace {

[[noreturn]] void out_of_memory(std::size_t size) {
  std::fprintf(stderr, "kel: out of memory (a request of %zu bytes was refused)\n", size);
  std::exit(3);
}

std::size_t rounded(std::size_t size, std::size_t align) {
  return (size + align - 1) / align * align;
}

} // namespace

void* allocate(std::size_t size, std::size_t align) {
  void* p = align <= alignof(std::max_align_t) ? std::malloc(size)
                                               : std::aligned_alloc(align, rounded(size, align));
  if (p == nullptr) out_of_memory(size);
  return p;
}

void* allocate_zeroed(std::size_t size, std::size_t align) {
  void* p = allocate(size, align);
  std::memset(p, 0, size);
  return p;
}

void* reallocate(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size) {
  if (align <= alignof(std::max_align_t)) {
    void* p = std::realloc(ptr, new_size);
    if (p == nullptr) out_of_memory(new_size);
    return p;
  }
  void* p = allocate(new_size, align);
  std::memcpy(p, ptr, old_size < new_size ? old_size : new_size);
  std::free(ptr);
  return p;
}

void deallocate(void* ptr, std::size_t, std::size_t) {
  std::free(ptr);
}

} // namespace kel::rt
