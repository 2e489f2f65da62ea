// The module's exported functions. entry_point runs the hyperparameter intake and the solver
// under one guard that turns the module's own failures into the error value
// "Panic occurred calling solve_challenge"; anything else that unwinds into it ends the process.
#include "kel-algorithms/src/satisfiability/velunder/mod.h"
#include "kel-binary/src/error_value.h"
#include "kel/core/failure.h"
#include "kel/host.h"

using kel::velunder::Challenge;

namespace {

// noexcept: an exception other than kel::Failure (one thrown out of the host's callable) that
// reaches this frame ends the process instead of unwinding into the host.
kel_error* guarded_entry(const kel_challenge* challenge, kel::velunder::SaveSolution save,
                         kel_hyperparameters* hyperparameters) noexcept {
  try {
    // TODO hyperparameter intake
    (void)hyperparameters;
    return kel::velunder::solve_challenge(Challenge::view_of(challenge), save, nullptr);
  } catch (const kel::Failure&) {
    return kel::binary::make_error("Panic occurred calling solve_challenge");
  }
}

} // namespace

extern "C" __attribute__((visibility("default"))) kel_error*
entry_point(const kel_challenge* challenge, void* save_solution_context,
            const kel_callable_vtable* save_solution_table, kel_hyperparameters* hyperparameters) {
  return guarded_entry(challenge, {save_solution_context, save_solution_table}, hyperparameters);
}

extern "C" __attribute__((visibility("default"))) void help() { kel::velunder::help(); }
