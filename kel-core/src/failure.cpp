#include "kel/core/failure.h"

#include <cstdarg>
#include <cstdio>

namespace kel {
namespace {

[[noreturn]] void report_and_unwind(const char* file, int line, const char* text,
                                    const char* payload) {
  std::fprintf(stderr, "kel: failure at %s:%d: %s\n", file, line, text);
  std::fflush(stderr);
  throw Failure{payload};
}

} // namespace

void fail(const char* message, const char* file, int line) {
  report_and_unwind(file, line, message, message);
}

void fail_at(const char* file, int line, const char* format, ...) {
  // Formatted on the stack: the failure path allocates nothing of its own.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  report_and_unwind(file, line, text, format);
}

void fail_index(std::size_t index, std::size_t len, const char* file, int line) {
  fail_at(file, line, "index out of bounds: the len is %zu but the index is %zu", len, index);
}

} // namespace kel
