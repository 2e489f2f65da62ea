// The host's part of an error value that entry_point returned: its message, read before the
// value is released through its own table.
#pragma once

#include "kel-binary/include/kel/host.h"

#include <cstddef>
#include <string>

namespace kel::test {

// The message of `error`, which is released; "" for success (null).
inline std::string take_error(kel_error* error) {
  if (error == nullptr) return "";
  const char* ptr = nullptr;
  std::size_t len = 0;
  error->vtable->message(error, &ptr, &len);
  std::string message(ptr, len);
  error->vtable->release(error);
  return message;
}

} // namespace kel::test
