// Intake of the host's optional hyperparameters text.
//
// The text buffer belongs to the module from the call of entry_point on. HostText owns it and
// releases it (capacity bytes, alignment 1, through the metered allocator) exactly once: either
// explicitly, once the map is built, or when it goes out of scope, also while a failure unwinds.
#pragma once

#include "kel-binary/include/kel/host.h"
#include "kel-core/include/kel/core/json.h"

#include <cstdint>
#include <string_view>

namespace kel::binary {

class HostText {
public:
  // Takes over the buffer of a present record (capacity word not KEL_HYPERPARAMETERS_ABSENT).
  explicit HostText(const kel_hyperparameters& record)
      : capacity_(record.capacity), ptr_(record.ptr), len_(record.len) {}
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;
  ~HostText() { release(); }

  std::string_view view() const {
    return std::string_view(reinterpret_cast<const char*>(ptr_), len_);
  }
  // Releases the buffer now (a capacity of 0 owns none).
  void release();

private:
  std::uint64_t capacity_;
  std::uint8_t* ptr_;
  std::uint64_t len_;
};

// Parses the text into the hyperparameter map. The reader's working buffers are released
// before this returns; a malformed text raises a failure (kel::fail) naming the reader's message,
// line and column.
json::Object parse_hyperparameters(std::string_view text);

} // namespace kel::binary
