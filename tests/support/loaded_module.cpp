#include "tests/support/loaded_module.h"

#include <map>
#include <memory>

namespace kel::test {

// Never unloaded: a process that the module ends (an exhausted budget, a refused allocation)
// runs its exit handlers while the module's frames are still on the stack.
const host::Module& loaded_module(const std::string& path) {
  static auto* loaded = new std::map<std::string, std::unique_ptr<host::Module>>;
  std::unique_ptr<host::Module>& slot = (*loaded)[path];
  if (!slot) slot = host::load_module(path);
  return *slot;
}

} // namespace kel::test
