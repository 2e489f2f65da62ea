// A module loaded once per test process through the host's own loader (host/lib), and kept
// until the process ends.
#pragma once

#include "host/lib/module.h"

#include <string>

namespace kel::test {

// The module at `path`, loaded at the first call for that path; a module that cannot be loaded
// throws std::runtime_error with the loader's message.
const host::Module& loaded_module(const std::string& path);

} // namespace kel::test
