// Clause preprocessing: simplifies a clause list to the fixpoint of five rules (satisfied
// clauses, tautologies, false literals, repeated literals, unit clauses) and reports which
// variables the unit clauses forced. Deterministic: no randomness, no hashing.
//
// A pass costs time linear in the literals of its working list: whether a literal's negation or
// the literal itself occurs later in its clause is answered by marks in spare bits of the two
// fixed lists' bytes, set in a walk from the clause's end and cleared after it, so the rules need
// no scan of the rest of a clause and no storage of their own. Between clauses, and on return,
// every byte of the fixed lists is 0 or 1.
//
// Allocation pattern (the host sees it through the memory counters): the two fixed lists of
// num_variables zero bytes each; an exact-size copy of the input list and of each of its
// clauses; per pass one next list with room for the working list's clause count; per examined
// non-empty clause one kept-literal list with room for its literals. No list grows.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstddef>
#include <cstdint>

namespace kel::velunder {

using satisfiability::Clause;
using satisfiability::Literal;

struct PreprocessResult {
  Vec<std::uint8_t> fixed_true;  // fixed_true[v]: variable v + 1 was forced true
  Vec<std::uint8_t> fixed_false; // fixed_false[v]: variable v + 1 was forced false
  // A clause lost its last literal. The list returned is then empty (a pass had changed
  // something) or holds the clauses before an input clause that was empty to begin with.
  bool conflict = false;
};

// Replaces `clauses` by its simplified form. A literal 0 or beyond num_variables is an index
// failure (kel::fail).
PreprocessResult preprocess_clauses(Vec<Clause>& clauses, std::uint64_t num_variables);

// The same rules and allocations, reading a borrowed list: `output` receives the simplified
// list (its old contents are released) and `input` is left as it was.
//
// `known_clean` tells that the first known_clean clauses of `input` each hold at least two
// literals, all below num_variables, none twice and none with its negation (the output of an
// earlier preprocessing is such a list). Until the first unit clause fixes a variable, the
// rules would keep each such clause as it is, so the first pass copies it without them; the
// result and the allocations are those of the rules.
PreprocessResult preprocess_clauses_from(const Vec<Clause>& input, Vec<Clause>& output,
                                         std::uint64_t num_variables, std::size_t known_clean = 0);

} // namespace kel::velunder
