// The module's error objects: a kel_error whose table releases it through the metered
// allocator and reads back its message. Created with the exact size of their message.
#pragma once

#include "kel-binary/include/kel/host.h"

#include <string_view>

namespace kel::binary {

kel_error* make_error(std::string_view message);

} // namespace kel::binary
