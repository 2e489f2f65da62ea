// breakweight: a probability-distribution local search behind the kit's entry_point
// (kel/module.h).
//
// solve_challenge delivers an all-false assignment first, then reads its settings from the
// hyperparameters and checks every literal against num_variables, returning an error value of
// its own when either is refused. Otherwise it searches (search.h) until no clause is
// unsatisfied and delivers what it found; when preprocessing refutes the clauses it returns
// after the first delivery, since nothing can satisfy them. Its failures unwind (kel::Failure).
#pragma once

#include "kel-binary/include/kel/module.h"

namespace kel::breakweight {

kel_error* solve_challenge(const module::Challenge& challenge, module::SaveSolution save_solution,
                           module::Hyperparameters hyperparameters);

// Prints the solver's help line on standard output: what it does, its hyperparameters and the
// published constants it uses by default.
void help();

} // namespace kel::breakweight
