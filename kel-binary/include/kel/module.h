// kel/module.h -- what a solver algorithm gets from the module kit, and what it provides.
//
// A kel module is one algorithm behind the kit's exported entry_point and help. The kit's entry
// point reads the host's hyperparameters text into a map, calls the algorithm under a guard that
// turns any kel::Failure into the error "Panic occurred calling solve_challenge", releases the
// map and returns the algorithm's result. The algorithm provides, in a namespace of its own (the
// ALGORITHM that kel_add_module links the entry point to), exactly these two functions:
//
//   kel_error* solve_challenge(const kel::module::Challenge& challenge,
//                              kel::module::SaveSolution save_solution,
//                              kel::module::Hyperparameters hyperparameters);
//   void help(); // writes one line, ending in a line feed, to standard output
//
// solve_challenge's contract:
//   - challenge is the host's, read only, valid during the call. Its literals are unchecked:
//     1 <= |l| <= num_variables is what the host promises, not what the algorithm may assume.
//   - save_solution.deliver(solution) hands an assignment (num_variables bytes, 0 or 1) to the
//     host; the Solution may be released as soon as deliver returns. Deliver the all-false
//     assignment first, then what the search found, at most twice in all.
//   - hyperparameters is null when the host gave no text, else the map of the text's object
//     (kel/core/json.h: find(key), the entries in ascending byte order of their keys). It stays
//     the entry point's; the algorithm only reads it during the call.
//   - Return null for success, or an error value of the algorithm's own made by make_error (a
//     refused hyperparameter, say); it passes to the host unchanged.
//   - A failure (kel::fail, KEL_FAILF, an index out of range in Vec) unwinds to the guard: every
//     Vec, Text and map of the call is released on the way, and the host receives the panic
//     error. Nothing else may be thrown.
//
// The rules every module keeps, because the host measures the module, not the algorithm alone:
//   - every allocation goes through the metered allocator (Vec, Text, kel::rt::allocate); no
//     operator new, malloc or container of the standard library;
//   - no threads, and nothing kept between calls;
//   - every random choice drawn from generators seeded from the challenge's seed
//     (kel-challenges/src/random/), so that a challenge, a budget and a text give the same fuel,
//     signature and deliveries in every process.
#pragma once

#include "kel-binary/include/kel/host.h"
#include "kel-binary/src/error_value.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-core/include/kel/core/failure.h"
#include "kel-core/include/kel/core/json.h"

#include <string_view>

// The callable keeps the name it had when velunder was the kit's only algorithm. Every block's
// signature constant derives from its function's symbol, and velunder's solve_challenge names
// this type: under any other name velunder's fuel and signatures would change. For every other
// algorithm the name is only a spelling. deliver is defined here so that the optimiser sees its
// body in the algorithm's code, as it did when velunder defined it.
namespace kel::velunder {

// The host's save_solution callable: a context word and the address of its table.
struct SaveSolution {
  void* context;
  const kel_callable_vtable* table;

  // Hands `solution` to the host. An error result is released at once and otherwise ignored.
  void deliver(const satisfiability::Solution& solution) const {
    kel_error* error = table->call(context, &solution.record());
    if (error != nullptr) error->vtable->release(error);
  }
};

} // namespace kel::velunder

namespace kel::module {

using satisfiability::Challenge;
using satisfiability::Clause;
using satisfiability::Literal;
using satisfiability::Solution;
using velunder::SaveSolution;

// The optional hyperparameter map: null when the host gave no text.
using Hyperparameters = const json::Object*;

// An error value carrying `message` (copied), for solve_challenge to return; the host reads the
// message and releases the object.
using binary::make_error;

} // namespace kel::module
