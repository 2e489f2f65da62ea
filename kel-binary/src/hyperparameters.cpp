/*
 * Frees the host's text buffer and parses the text into a map, raising a failure when it is
 * malformed.
 */
#include "kel-binary/src/hyperparameters.h"

#include "kel-core/include/kel/core/failure.h"
#include "runtime/include/kel/runtime/allocator.h"

namespace kel::binary {

void HostText::release() {
  if (capacity_ != 0) kel::rt::deallocate(ptr_, capacity_, 1);
  // Zero capacity marks the buffer as gone, so the destructor's later call frees nothing.
  capacity_ = 0;
  ptr_ = nullptr;
  len_ = 0;
}

json::Object parse_hyperparameters(std::string_view text) {
  json::Object map;
  json::ParseError error;
  if (!json::parse_object(text, map, error)) {
    KEL_FAILF("invalid hyperparameters: %s at line %llu column %llu", error.message,
              static_cast<unsigned long long>(error.line),
              static_cast<unsigned long long>(error.column));
  }
  return map;
}

} // namespace kel::binary
