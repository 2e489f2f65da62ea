// Building challenges and clause lists in solver tests, reading them back as std types, and
// checking assignments.
#pragma once

#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <vector>

namespace kel::solver_test {

using satisfiability::Challenge;
using satisfiability::Clause;
using ClauseList = std::vector<std::vector<int>>;

inline Vec<Clause> make_clauses(const ClauseList& list) {
  Vec<Clause> out = Vec<Clause>::with_capacity(list.size());
  for (const auto& c : list)
    out.push(Clause::from(c.data(), c.size()));
  return out;
}

inline ClauseList to_list(const Vec<Clause>& clauses) {
  ClauseList out;
  for (const Clause& c : clauses)
    out.emplace_back(c.begin(), c.end());
  return out;
}

inline std::vector<bool> to_bools(const Vec<std::uint8_t>& bytes) {
  return std::vector<bool>(bytes.begin(), bytes.end());
}

// Seed bytes 0..7 hold `seed_word` little-endian; bytes 8..31 hold `tail`.
inline Challenge make_challenge(std::uint64_t num_variables, const ClauseList& clauses,
                                std::uint64_t seed_word = 0, std::uint8_t tail = 0) {
  Challenge c;
  c.clauses = make_clauses(clauses);
  for (int i = 0; i < 32; ++i)
    c.seed.bytes[i] = i < 8 ? static_cast<std::uint8_t>(seed_word >> (8 * i)) : tail;
  c.num_variables = num_variables;
  return c;
}

// Whether an assignment (entry k-1 for variable k) satisfies `c`: the shared assignment check.
inline bool satisfies(const Challenge& c, const std::vector<bool>& assignment) {
  return satisfiability::satisfies(c.record(),
                                   std::vector<std::uint8_t>(assignment.begin(), assignment.end()));
}

// Same position in the same stream: the next draws agree.
inline bool same_stream_position(random::ChaCha12Generator a, random::ChaCha12Generator b) {
  for (int i = 0; i < 4; ++i)
    if (a.draw_u64() != b.draw_u64()) return false;
  return true;
}

} // namespace kel::solver_test
