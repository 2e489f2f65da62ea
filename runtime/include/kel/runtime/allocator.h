// The one door through which kel code reaches the heap.
//
// Inside the module these calls update the three exported memory counters and then call the
// host's allocator (metered_allocator.h, inlined into every caller; module builds define
// KEL_METERED_ALLOCATOR). Programs that link the challenge code as a plain library (the `kel`
// host, tests of the text forms) link plain_allocator.cpp instead, which goes straight to the C
// library.
//
// Every call takes the exact byte size of the block; a zero-byte request never reaches this
// layer (the containers hand out a dangling, aligned pointer instead). A refused request does
// not return: it ends in the allocation-failure handler.
#pragma once

#include <cstddef>

#if defined(KEL_METERED_ALLOCATOR)
#include "runtime/include/kel/runtime/metered_allocator.h"
#else
namespace kel::rt {

void* allocate(std::size_t size, std::size_t align);
void* allocate_zeroed(std::size_t size, std::size_t align);
void* reallocate(void* ptr, std::size_t old_size, std::size_t align, std::size_t new_size);
void deallocate(void* ptr, std::size_t size, std::size_t align);

} // namespace kel::rt
#endif
