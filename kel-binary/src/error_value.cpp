/*
 * Builds error objects in metered memory, with the table through which their holder reads the
 * message and releases them.
 */
#include "kel-binary/src/error_value.h"

#include "kel-core/include/kel/core/text.h"

#include <new>

namespace kel::binary {
namespace {

// The header comes first, so a kel_error pointer can be cast back to the whole object.
struct ErrorObject {
  kel_error header;
  Text message;
};

void release(kel_error* self) {
  auto* object = reinterpret_cast<ErrorObject*>(self);
  // Frees the message's buffer before the block holding it goes.
  object->~ErrorObject();
  rt::deallocate(object, sizeof(ErrorObject), alignof(ErrorObject));
}

void message(const kel_error* self, const char** ptr, std::size_t* len) {
  auto* object = reinterpret_cast<const ErrorObject*>(self);
  *ptr = object->message.view().data();
  *len = object->message.size();
}

constexpr kel_error_vtable kErrorTable{release, message};

} // namespace

kel_error* make_error(std::string_view text) {
  void* block = rt::allocate(sizeof(ErrorObject), alignof(ErrorObject));
  auto* object = new (block) ErrorObject{kel_error{&kErrorTable}, Text::from(text)};
  return &object->header;
}

} // namespace kel::binary
