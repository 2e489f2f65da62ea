// velunder: the stochastic local-search solver, the algorithm of libvelunder.so (kel/module.h).
//
// solve_challenge delivers an all-false assignment first, then simplifies a copy of the clauses,
// builds the search state and searches until no clause is unsatisfied, and delivers what it
// found. It always returns success; its failures unwind (kel::Failure).
#pragma once

#include "kel-binary/include/kel/module.h"

namespace kel::velunder {

using module::Challenge;
using module::Hyperparameters; // accepted and never read
using module::Solution;
// SaveSolution is the kit's callable, declared in this namespace (kel/module.h).

kel_error* solve_challenge(const Challenge& challenge, SaveSolution save_solution,
                           Hyperparameters hyperparameters);

// Prints the solver's help line on standard output.
void help();

} // namespace kel::velunder
