// Whether an assignment satisfies a challenge: the one check that the host (kel solve, kel
// verify, kel bench), the tests and the fuzz targets make of what a module delivered. It reads
// the challenge in its boundary layout, so it serves a host's kel_challenge and a Challenge
// (through Challenge::record) alike, and it allocates nothing.
#pragma once

#include "kel-binary/include/kel/host.h"

#include <cstdint>

namespace kel::satisfiability {

// How an assignment fares: the number of clauses it leaves unsatisfied and the index of the
// first of them (meaningful when `unsatisfied` is not zero).
struct AssignmentCheck {
  std::uint64_t unsatisfied = 0;
  std::uint64_t first_unsatisfied = 0;
};

// `variables` holds `count` bytes, entry k-1 for variable k, non-zero for true. A literal whose
// variable is 0 or beyond `count` (an assignment of another length than num_variables, a literal
// out of range) is false.
inline bool clause_satisfied(const kel_list& clause, const std::uint8_t* variables,
                             std::uint64_t count) {
  const auto* literals = static_cast<const std::int32_t*>(clause.ptr);
  for (std::uint64_t j = 0; j < clause.len; ++j) {
    const std::int64_t l = literals[j];
    const auto v = static_cast<std::uint64_t>(l < 0 ? -l : l);
    if (v == 0 || v > count) continue;
    if ((variables[v - 1] != 0) == (l > 0)) return true;
  }
  return false;
}

inline AssignmentCheck check_assignment(const kel_challenge& challenge,
                                        const std::uint8_t* variables, std::uint64_t count) {
  AssignmentCheck check;
  const auto* clauses = static_cast<const kel_list*>(challenge.clauses.ptr);
  for (std::uint64_t i = 0; i < challenge.clauses.len; ++i) {
    if (clause_satisfied(clauses[i], variables, count)) continue;
    if (check.unsatisfied == 0) check.first_unsatisfied = i;
    ++check.unsatisfied;
  }
  return check;
}

// True when the assignment has one entry per variable of the challenge and satisfies every
// clause.
inline bool satisfies(const kel_challenge& challenge, const std::uint8_t* variables,
                      std::uint64_t count) {
  if (count != challenge.num_variables) return false;
  const auto* clauses = static_cast<const kel_list*>(challenge.clauses.ptr);
  for (std::uint64_t i = 0; i < challenge.clauses.len; ++i)
    if (!clause_satisfied(clauses[i], variables, count)) return false;
  return true;
}

// The same for any contiguous list of bytes with data() and size() (std::vector, Vec).
template <typename Bytes> AssignmentCheck check_assignment(const kel_challenge& c, const Bytes& b) {
  return check_assignment(c, b.data(), b.size());
}
template <typename Bytes> bool satisfies(const kel_challenge& c, const Bytes& b) {
  return satisfies(c, b.data(), b.size());
}

} // namespace kel::satisfiability
