// The heap of a program that hosts a module (host_allocator.cpp's), as the host allocator sees
// it: which heap the process has, and the C library's own, whichever that is.
//
// With mimalloc (KEL_HOST_HEAP_MIMALLOC), the process's heap is mimalloc, unless an
// address-space limit leaves too little room for it; then it is the C library's (see
// process_heap.cpp). Sanitizer builds always have the C library's, which their runtimes
// intercept.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <malloc.h>

#if KEL_HOST_HEAP_MIMALLOC
// The C library's own entry points: the program links the C library ahead of mimalloc, so that
// these names are the C library's even where malloc itself is not.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void __libc_free(void* ptr);
void* __libc_memalign(std::size_t align, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}
#endif

namespace kel::host {

#if KEL_HOST_HEAP_MIMALLOC
// True when the process's heap is mimalloc; decided at the first request of the process.
bool heap_is_mimalloc();

inline void* libc_malloc(std::size_t size) {
  return __libc_malloc(size);
}
inline void* libc_calloc(std::size_t count, std::size_t size) {
  return __libc_calloc(count, size);
}
inline void* libc_realloc(void* ptr, std::size_t size) {
  return __libc_realloc(ptr, size);
}
inline void libc_free(void* ptr) {
  __libc_free(ptr);
}
inline void* libc_memalign(std::size_t align, std::size_t size) {
  return __libc_memalign(align, size);
}
#else
inline bool heap_is_mimalloc() {
  return false;
}

inline void* libc_malloc(std::size_t size) {
  return std::malloc(size);
}
inline void* libc_calloc(std::size_t count, std::size_t size) {
  return std::calloc(count, size);
}
inline void* libc_realloc(void* ptr, std::size_t size) {
  return std::realloc(ptr, size);
}
inline void libc_free(void* ptr) {
  std::free(ptr);
}
inline void* libc_memalign(std::size_t align, std::size_t size) {
  return ::memalign(align, size);
}
#endif

} // namespace kel::host
