// The draws behind Challenge::generate_instance, for the generator itself and for writers that
// stream a generated instance without holding it (the DIMACS text of `kel generate`).
//
// InstanceDraws is what generation settles before its first draw: the derived Xoshiro256++
// generator, the variable range and the clause count m, with generation's failures (an empty
// variable range, a shape too large). From that generator come 3m variables, clause by clause
// and positions 0, 1, 2 within a clause, and only then 3m signs in the same order. A variable
// may take more than one raw draw (a rejected draw is drawn again), so where the signs begin is
// known only after every variable has been drawn.
#pragma once

#include "kel-challenges/src/random/sampling.h"
#include "kel-challenges/src/random/xoshiro256pp.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstddef>
#include <cstdint>

namespace kel::satisfiability {

inline constexpr std::size_t kLiteralsPerClause = 3;

struct InstanceDraws {
  // Fails (kel::fail) as generation does, before any draw.
  InstanceDraws(const Seed& seed, const Track& track);

  std::size_t cells() const { return static_cast<std::size_t>(clauses) * kLiteralsPerClause; }

  random::Xoshiro256ppGenerator generator; // at the first variable draw
  random::UniformIntRange variables;       // 1 .. num_variables (mod 2^32)
  std::uint64_t clauses;                   // m
  std::uint64_t num_variables;             // the track's, in full
};

// One variable of the table, 1 .. r: as many draws as the range rejects.
inline Literal draw_variable(const random::UniformIntRange& variables,
                             random::Xoshiro256ppGenerator& g) {
  return random::sample_uniform_int(variables, g);
}

// One sign of the table, +1 or -1: exactly one draw.
inline Literal draw_sign(random::Xoshiro256ppGenerator& g) {
  return random::draw_bool(g) ? 1 : -1;
}

} // namespace kel::satisfiability
