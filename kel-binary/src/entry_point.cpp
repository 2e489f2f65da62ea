// The module's exported functions. entry_point runs the hyperparameter intake and the solver
// under one guard that turns the module's own failures into the error value
// "Panic occurred calling solve_challenge"; anything else that unwinds into it ends the process.
#include "kel-algorithms/src/satisfiability/velunder/mod.h"
#include "kel-binary/include/kel/host.h"
#include "kel-binary/src/error_value.h"
#include "kel-binary/src/hyperparameters.h"
#include "kel-core/include/kel/core/failure.h"

using kel::velunder::Challenge;

namespace {

// noexcept: an exception other than kel::Failure (one thrown out of the host's callable) that
// reaches this frame ends the process instead of unwinding into the host.
kel_error* guarded_entry(const kel_challenge* challenge, kel::velunder::SaveSolution save,
                         kel_hyperparameters* hyperparameters) noexcept {
  const Challenge& instance = Challenge::view_of(challenge);
  try {
    // The capacity word alone says whether there is a text; the other words are then not read.
    if (hyperparameters->capacity == KEL_HYPERPARAMETERS_ABSENT) {
      return kel::velunder::solve_challenge(instance, save, nullptr);
    }
    // Release order: the reader's buffers (inside parse_hyperparameters), the text, and after
    // the solver the map. On a failure, unwinding releases whichever of them is still held.
    kel::binary::HostText text(*hyperparameters);
    kel::json::Object map = kel::binary::parse_hyperparameters(text.view());
    text.release();
    return kel::velunder::solve_challenge(instance, save, &map);
  } catch (const kel::Failure&) {
    return kel::binary::make_error("Panic occurred calling solve_challenge");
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
  kel::velunder::help();
}
