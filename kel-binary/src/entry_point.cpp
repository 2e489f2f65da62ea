// The module's exported functions, for whichever algorithm the module is built with. entry_point
// runs the hyperparameter intake and the algorithm under one guard that turns the module's own
// failures into the error value "Panic occurred calling solve_challenge"; anything else that
// unwinds into it ends the process.
//
// The algorithm is bound when the module is compiled: KEL_ALGORITHM names its namespace
// (kel_add_module's ALGORITHM), whose solve_challenge and help are called directly, with nothing
// between them and the exports, so that no function of the kit's own is metered on the way.
#include "kel-binary/include/kel/host.h"
#include "kel-binary/include/kel/module.h"
#include "kel-binary/src/hyperparameters.h"

#ifndef KEL_ALGORITHM
#error "KEL_ALGORITHM must name the algorithm's namespace (kel_add_module's ALGORITHM)"
#endif

// What the algorithm provides (kel/module.h).
namespace KEL_ALGORITHM {
kel_error* solve_challenge(const kel::module::Challenge& challenge,
                           kel::module::SaveSolution save_solution,
                           kel::module::Hyperparameters hyperparameters);
void help();
} // namespace KEL_ALGORITHM

using kel::module::Challenge;

namespace {

// noexcept: an exception other than kel::Failure (one thrown out of the host's callable) that
// reaches this frame ends the process instead of unwinding into the host.
kel_error* guarded_entry(const kel_challenge* challenge, kel::module::SaveSolution save,
                         kel_hyperparameters* hyperparameters) noexcept {
  const Challenge& instance = Challenge::view_of(challenge);
  try {
    // The capacity word alone says whether there is a text; the other words are then not read.
    if (hyperparameters->capacity == KEL_HYPERPARAMETERS_ABSENT) {
      return KEL_ALGORITHM::solve_challenge(instance, save, nullptr);
    }
    // Release order: the reader's buffers (inside parse_hyperparameters), the text, and after
    // the solver the map. On a failure, unwinding releases whichever of them is still held.
    kel::binary::HostText text(*hyperparameters);
    kel::json::Object map = kel::binary::parse_hyperparameters(text.view());
    text.release();
    return KEL_ALGORITHM::solve_challenge(instance, save, &map);
  } catch (const kel::Failure&) {
    return kel::module::make_error("Panic occurred calling solve_challenge");
  }
}

} // namespace

extern "C" KEL_EXPORT kel_error* entry_point(const kel_challenge* challenge,
                                             void* save_solution_context,
                                             const kel_callable_vtable* save_solution_table,
                                             kel_hyperparameters* hyperparameters) {
  return guarded_entry(challenge, {save_solution_context, save_solution_table}, hyperparameters);
}

extern "C" KEL_EXPORT void help() {
  KEL_ALGORITHM::help();
}
