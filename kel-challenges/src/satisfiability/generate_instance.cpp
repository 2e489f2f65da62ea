// Challenge::generate_instance: a random instance of three-literal clauses, determined by the
// seed and the track alone.
//
// A ChaCha12 generator keyed with the seed yields 32 words whose low bytes seed a
// Xoshiro256++ generator; every variable and then every sign comes from that one. All variable
// draws precede all sign draws, so two tracks that differ only in their clause count agree on
// the variables of their common first clauses. InstanceDraws (instance_draws.h) is the set-up
// before the first draw, shared with the writers that stream an instance.
#include "kel-challenges/src/satisfiability/instance_draws.h"

#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <utility>

namespace kel::satisfiability {
namespace {

// floor(num_variables * ratio / 1000) in double precision, saturating at the ends of the
// unsigned 64-bit range (exact whenever the product is below 2^53).
std::uint64_t clause_count(std::uint64_t num_variables, std::uint32_t ratio) {
  const double quotient = static_cast<double>(num_variables) * static_cast<double>(ratio) / 1000.0;
  // The quotient is never negative or NaN; truncation is the floor.
  if (quotient >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(quotient);
}

random::Xoshiro256ppGenerator derived_generator(const Seed& seed) {
  random::ChaCha12Generator chacha = random::chacha12_from_seed(seed.bytes);
  std::uint8_t derived[32];
  for (std::uint8_t& byte : derived)
    byte = static_cast<std::uint8_t>(chacha.draw_u32());
  return random::xoshiro_from_seed(derived);
}

} // namespace

InstanceDraws::InstanceDraws(const Seed& seed, const Track& track)
    : generator(derived_generator(seed)), num_variables(track.num_variables) {
  // Variables 1 .. num_variables, the bound taken as a signed 32-bit value: 0 and counts of
  // 2^31 - 1 and above (mod 2^32) leave an empty range.
  const std::int32_t high =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(track.num_variables + 1));
  variables = random::uniform_int_range(1, high);

  clauses = clause_count(track.num_variables, track.clauses_to_variables_ratio);
  if ((clauses == 0 ? 1 : clauses) > static_cast<std::uint64_t>(INT64_MAX) / kLiteralsPerClause) {
    fail("shape too large: the product of the non-zero axis lengths overflows the signed size "
         "type");
  }
}

Challenge Challenge::generate_instance(const Seed& seed, const Track& track) {
  const InstanceDraws draws(seed, track);
  random::Xoshiro256ppGenerator rng = draws.generator;
  const random::UniformIntRange variables = draws.variables;
  const std::uint64_t m = draws.clauses;
  const std::size_t cells = draws.cells();

  // Each table is reserved once at its final size and filled in clause order, positions 0, 1, 2,
  // straight into its cells (no capacity check per value); so is each clause's block.
  Vec<Literal> variable_table = Vec<Literal>::with_capacity(cells);
  Literal* const variable_cells = variable_table.extend_uninitialized(cells);
  for (std::size_t i = 0; i < cells; ++i)
    variable_cells[i] = draw_variable(variables, rng);
  Vec<Literal> sign_table = Vec<Literal>::with_capacity(cells);
  Literal* const sign_cells = sign_table.extend_uninitialized(cells);
  for (std::size_t i = 0; i < cells; ++i)
    sign_cells[i] = draw_sign(rng);

  Challenge challenge;
  challenge.clauses = Vec<Clause>::with_capacity(m);
  const Literal* var = variable_table.data();
  const Literal* sign = sign_table.data();
  for (std::size_t i = 0; i < cells; i += kLiteralsPerClause) {
    Clause clause = Clause::with_capacity(kLiteralsPerClause);
    Literal* const literals = clause.extend_uninitialized(kLiteralsPerClause);
    literals[0] = var[i] * sign[i];
    literals[1] = var[i + 1] * sign[i + 1];
    literals[2] = var[i + 2] * sign[i + 2];
    challenge.clauses.push(std::move(clause));
  }
  challenge.seed = seed;
  challenge.num_variables = track.num_variables;
  return challenge;
}

} // namespace kel::satisfiability
