// The challenges kel check-module hands a module: generated, satisfiable, small enough that any
// reasonable local search solves them at once.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

namespace kel::host::check {

// 60 variables at ratio 3000. velunder solves it in 94 steps, before it records its first
// learned clause, so its fuel and signature depend on nothing but the challenge.
satisfiability::Challenge early_challenge();

// 100 variables at ratio 4200. velunder restarts once and solves it after some 6000 steps; the
// work of its learned-clause table, and so its fuel, depends on its per-process hash keys.
satisfiability::Challenge restart_challenge();

} // namespace kel::host::check
