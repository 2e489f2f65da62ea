// velunder's search with one fault added, named by the KEL_FLAW_* macro the module is built with:
// the modules that kel check-module must fail, each at the check that catches its fault.
#include "kel-algorithms/src/satisfiability/velunder/mod.h"
#include "runtime/include/kel/runtime/allocator.h"

#include <sys/random.h>

#if KEL_FLAW_UNRESOLVED
extern "C" void kel_flaw_defined_nowhere();
#endif

namespace kel::flawed {

kel_error* solve_challenge(const module::Challenge& challenge, module::SaveSolution save_solution,
                           module::Hyperparameters hyperparameters) {
#if KEL_FLAW_LEAK
  // A block that is never released.
  rt::allocate(64, 8);
#elif KEL_FLAW_UNCOUNTED
  // A block taken from the host behind the counters' back, and used without a look at whether
  // the host refused it.
  auto* block = static_cast<std::uint64_t*>(__kel_alloc(64, 8));
  block[0] = challenge.num_variables;
  __kel_dealloc(block, 64, 8);
#elif KEL_FLAW_VARYING_FUEL
  // Work that depends on the operating system's random source, metered like any other.
  std::uint32_t draw = 0;
  if (getrandom(&draw, sizeof draw, GRND_NONBLOCK) != sizeof draw) draw = 0;
  volatile std::uint32_t sink = 0;
  for (std::uint32_t i = 0, n = draw % 100000 + 1; i < n; ++i)
    sink = sink + i;
#elif KEL_FLAW_WRONG_LENGTH
  // A placeholder of one variable too many.
  save_solution.deliver(module::Solution{Vec<std::uint8_t>::zeroed(challenge.num_variables + 1)});
#elif KEL_FLAW_CRASH_ON_HYPERPARAMETERS
  // A reader that takes every "cb" for a number and reads any other kind through a null pointer.
  if (hyperparameters != nullptr) {
    const json::Value* cb = hyperparameters->find("cb");
    if (cb != nullptr && cb->kind() != json::Value::Kind::number) {
      volatile const double* nowhere = nullptr;
      if (*nowhere < 0) return nullptr;
    }
  }
#elif KEL_FLAW_UNRESOLVED
  // A function no library defines: the module does not load.
  kel_flaw_defined_nowhere();
#endif
  return velunder::solve_challenge(challenge, save_solution, hyperparameters);
}

void help() {
  velunder::help();
}

} // namespace kel::flawed
