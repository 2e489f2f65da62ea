// The local search behind breakweight's solve_challenge, with the knobs that tests and
// benchmarks need.
//
// search() simplifies a copy of the clauses with velunder's clause preprocessing (satisfied
// clauses, tautologies, false and repeated literals, unit clauses, to their fixpoint), then runs
// tries: each starts from an assignment in which the forced variables take their value and
// every other variable a coin, in ascending order, and repeats flips until no clause is
// unsatisfied. A flip picks an unsatisfied clause uniformly at random and one of its variables
// with probability proportional to f(break) (distribution.h). A try ends after
// settings.max_flips flips, and the next one draws a new assignment.
//
// Every draw comes from one Xoshiro256++ generator, xoshiro_from_u64 of seed bytes 0..7 read
// little-endian: a coin is draw_bernoulli(0.5), the clause is uniform_int_single over the
// positions of the unsatisfied list, the variable uniform_int_single below the clause's sum of
// weights. (A flip takes two or three 64-bit draws; ChaCha12's cost a flip about a quarter of its
// instructions, Xoshiro256++'s a few percent.) The search keeps no hashed state: its course, and
// so its fuel in the metered module, depends only on the clauses, num_variables, seed bytes 0..7
// and the settings.
#pragma once

#include "kel-algorithms/src/satisfiability/breakweight/distribution.h"
#include "kel-algorithms/src/satisfiability/breakweight/settings.h"
#include "kel-challenges/src/random/xoshiro256pp.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>

namespace kel::breakweight {

// Called after every flip with the flipped variable (0-based) and the assignment it left.
struct FlipObserver {
  void (*after_flip)(void* context, std::uint32_t flipped,
                     const std::uint8_t* assignment) = nullptr;
  void* context = nullptr;
};

struct SearchOptions {
  Settings settings;
  std::uint64_t max_total_flips = kUnlimitedFlips; // flips in all, across tries
  FlipObserver observer;
};

struct SearchResult {
  Vec<std::uint8_t> assignment; // num_variables entries, 0 or 1
  // No clause is left unsatisfied: the assignment satisfies the challenge (also when
  // preprocessing left no clause).
  bool satisfied = false;
  // Preprocessing refuted a clause: the challenge has no satisfying assignment, and the search
  // made no draw. The assignment is then empty.
  bool refuted = false;
  bool solved_by_preprocessing = false; // no clause was left, no draw made
  std::uint64_t flips = 0;              // in all
  std::uint64_t tries = 0;              // tries started (1 for a search that succeeds in its first)
  std::uint64_t longest_clause = 0;     // of the working list
  Distribution distribution{};          // the one the search used
  random::Xoshiro256ppGenerator generator; // the generator as the search left it
};

SearchResult search(const satisfiability::Challenge& challenge, const SearchOptions& options);

} // namespace kel::breakweight
