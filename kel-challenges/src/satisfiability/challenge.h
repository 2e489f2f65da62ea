// The satisfiability challenge's record types. Challenge and Solution are laid out exactly as
// the host boundary's records (kel/host.h): each list is a Vec, whose layout is the boundary's
// list descriptor, so the module reads a host's Challenge in place.
//
// Literals: variable k (1-based) true is k, false is -k; 0 is no literal. Entry k-1 of every
// per-variable list (a Solution's variables among them) belongs to variable k.
#pragma once

#include "kel-binary/include/kel/host.h"
#include "kel-core/include/kel/core/text.h"
#include "kel-core/include/kel/core/vec.h"

#include <cstddef>
#include <cstdint>

namespace kel::satisfiability {

using Literal = std::int32_t;
using Clause = Vec<Literal>;

struct Seed {
  std::uint8_t bytes[32];
};

// The generator's parameters: clauses_to_variables_ratio is clauses per variable in thousandths.
struct Track {
  std::uint64_t num_variables;
  std::uint32_t clauses_to_variables_ratio;
};

struct Challenge {
  Vec<Clause> clauses;
  Seed seed;
  std::uint64_t num_variables;

  // Builds an instance of three-literal clauses from seed and track, the same for the same inputs.
  static Challenge generate_instance(const Seed& seed, const Track& track);

  // The boundary casts, one each way; neither copies anything. view_of reads a host's record in
  // place (read only, never released by the module); record hands this Challenge to a module as
  // the record it is laid out as, valid as long as the Challenge.
  static const Challenge& view_of(const kel_challenge* record) {
    return *reinterpret_cast<const Challenge*>(record);
  }
  const kel_challenge& record() const { return *reinterpret_cast<const kel_challenge*>(this); }
};

struct Solution {
  Vec<std::uint8_t> variables; // one byte per variable, 0 or 1

  // The boundary record this Solution is laid out as, as handed to save_solution's callable.
  const kel_solution& record() const { return *reinterpret_cast<const kel_solution*>(this); }
};

// The solution side's keyed record: the solution's text form and the number of variables it
// covers. No operation of the module builds or reads one.
struct SolutionData {
  std::uint64_t num_variables;
  Text solution;
};

static_assert(offsetof(Challenge, clauses) == offsetof(kel_challenge, clauses));
static_assert(offsetof(Challenge, seed) == offsetof(kel_challenge, seed));
static_assert(offsetof(Challenge, num_variables) == offsetof(kel_challenge, num_variables));
static_assert(sizeof(Challenge) == sizeof(kel_challenge));
static_assert(sizeof(Solution) == sizeof(kel_solution));
static_assert(sizeof(Vec<Literal>) == sizeof(kel_list));

} // namespace kel::satisfiability
