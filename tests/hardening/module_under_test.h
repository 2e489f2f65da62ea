// The real metered module, loaded once per test binary through the host's module loader.
#pragma once

#include "host/lib/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kel::hardening {

inline const kel::host::Module& module_under_test() {
  static const kel::host::Module* module = [] {
    std::string error;
    auto loaded = kel::host::Module::load(KEL_MODULE_PATH, error);
    if (loaded == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return loaded.release();
  }();
  return *module;
}

} // namespace kel::hardening
