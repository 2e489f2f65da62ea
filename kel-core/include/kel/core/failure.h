// The unwinding failure: how an invariant violation (an index out of range, an empty sampling
// range, a malformed input) leaves the code that detects it. `fail` reports the message and the
// place once on standard error, then unwinds with kel::Failure. Inside the module only the guard
// of entry_point catches it.
#pragma once

#include <cstddef>

namespace kel {

// What unwinds: the message as it was reported (formatted, cut at kFailureMessageSize - 1
// bytes). It carries the text by value and owns nothing on the heap.
inline constexpr std::size_t kFailureMessageSize = 512;
struct Failure {
  char message[kFailureMessageSize];
};

[[noreturn]] void fail(const char* message, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());

// Like fail, with a printf-style message (formatted into the Failure itself, never the heap).
[[noreturn]] __attribute__((format(printf, 3, 4))) void fail_at(const char* file, int line,
                                                                const char* format, ...);
#define KEL_FAILF(...) ::kel::fail_at(__builtin_FILE(), __builtin_LINE(), __VA_ARGS__)

[[noreturn]] void fail_index(std::size_t index, std::size_t len, const char* file, int line);

// Checked indexing for raw arrays: fails when index >= len.
inline void check_index(std::size_t index, std::size_t len, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE()) {
  if (__builtin_expect(index >= len, 0)) fail_index(index, len, file, line);
}

} // namespace kel
