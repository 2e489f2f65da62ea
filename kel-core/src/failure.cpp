/*
 * Formats a message into the fixed buffer of a Failure, prints it with its source position to
 * stderr and throws the Failure by value, so no function here returns.
 */
#include "kel-core/include/kel/core/failure.h"

#include <cstdarg>
#include <cstdio>

namespace kel {
namespace {

[[noreturn]] void report_and_unwind(const char* file, int line, const Failure& failure) {
  std::fprintf(stderr, "kel: failure at %s:%d: %s\n", file, line, failure.message);
  std::fflush(stderr);
  throw failure;
}

} // namespace

void fail(const char* message, const char* file, int line) {
  Failure failure;
  // Passing the message through "%s" keeps a percent sign in it literal; text too long for the
  // buffer is cut.
  std::snprintf(failure.message, sizeof failure.message, "%s", message);
  report_and_unwind(file, line, failure);
}

void fail_at(const char* file, int line, const char* format, ...) {
  // Formatted on the stack: the failure path allocates nothing of its own.
  Failure failure;
  va_list args;
  va_start(args, format);
  std::vsnprintf(failure.message, sizeof failure.message, format, args);
  va_end(args);
  report_and_unwind(file, line, failure);
}

void fail_index(std::size_t index, std::size_t len, const char* file, int line) {
  // The text names the length first, so the arguments swap order here.
  fail_at(file, line, "index out of bounds: the len is %zu but the index is %zu", len, index);
}

} // namespace kel
