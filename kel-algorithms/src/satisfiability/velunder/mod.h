// velunder: the stochastic local-search solver behind the module's entry_point.
//
// solve_challenge delivers an all-false assignment first, then simplifies a copy of the clauses,
// builds the search state and searches until no clause is unsatisfied, and delivers what it
// found. It always returns success; its failures unwind (kel::Failure).
#pragma once

#include "kel-binary/include/kel/host.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>

namespace kel::json {
class Object;
}

namespace kel::velunder {

using satisfiability::Challenge;
using satisfiability::Solution;

// The host's save_solution callable: a context word and the address of its table.
struct SaveSolution {
  void* context;
  const kel_callable_vtable* table;

  // Hands `solution` to the host. An error result is released at once and otherwise ignored.
  void deliver(const Solution& solution) const;
};

// The optional hyperparameter map; the solver accepts it and never reads it.
using Hyperparameters = const json::Object*;

kel_error* solve_challenge(const Challenge& challenge, SaveSolution save_solution,
                           Hyperparameters hyperparameters);

// Prints the solver's help line on standard output.
void help();

} // namespace kel::velunder
