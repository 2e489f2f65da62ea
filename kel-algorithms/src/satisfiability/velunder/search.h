// The local search behind solve_challenge, with the knobs that tests and benchmarks need.
//
// search() runs the set-up (seeding, preprocessing, initial assignment, search state), then
// search steps with a learned clause every 100 steps and restarts after a growing number of
// steps, until no clause of the working list is unsatisfied or `max_steps` steps have run.
// Its course depends only on the clauses, num_variables and seed bytes 0..7: the learned-clause
// set hands its members to a restart in the order they were first recorded. Only the work done
// inside that set's table, and so the fuel of a call, depends on its per-process keys.
#pragma once

#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>

namespace kel::velunder {

inline constexpr std::uint64_t STEP_LIMIT_FACTOR = 35;
inline constexpr double STEP_LIMIT_GROWTH = 1.05;
inline constexpr std::uint64_t LEARN_INTERVAL = 100;
inline constexpr double RANDOM_WALK_PROBABILITY = 0.5;

#if KEL_SEARCH_OBSERVER
// The tests' view of the search, compiled into the test library alone (kel_module_static
// defines KEL_SEARCH_OBSERVER): the shipped module has no hook to test on every flip.
// Called after every step with the flipped variable (0-based) and the assignment it left, with
// every learned clause recorded, and at every restart once per learned clause in the order the
// restart appends them to the working list (before the re-draw).
struct StepObserver {
  void (*after_step)(void* context, std::uint32_t flipped,
                     const std::uint8_t* assignment) = nullptr;
  void (*learned)(void* context, const std::int32_t* literals, std::size_t n) = nullptr;
  void (*appended)(void* context, const std::int32_t* literals, std::size_t n) = nullptr;
  void* context = nullptr;
};
#endif

// Clauses of at least this many literals are long: they leave the occurrence lists and are
// watched instead. 0 treats every clause as long (tests run both ways).
inline constexpr std::uint64_t LONG_CLAUSE_LENGTH = 12;

struct SearchOptions {
  std::uint64_t max_steps = UINT64_MAX; // steps in all, across restarts
  std::uint64_t long_clause_length = LONG_CLAUSE_LENGTH;
#if KEL_SEARCH_OBSERVER
  StepObserver observer;
#endif
};

struct SearchResult {
  Vec<std::uint8_t> assignment; // num_variables entries, 0 or 1
  // The search ended by itself, with no clause of its working list unsatisfied (also when
  // set-up's preprocessing left no clause), not at max_steps.
  bool finished = false;
  bool solved_by_preprocessing = false; // set-up's preprocessing left no clause; no draws made
  // Set-up's preprocessing refuted a clause: the challenge is unsatisfiable, whatever the search
  // then did with the clauses it kept.
  bool setup_conflict = false;
  std::uint64_t steps = 0; // in all
  std::uint64_t restarts = 0;
  std::uint64_t learned_recorded = 0;  // learned clauses recorded (duplicates included)
  std::uint64_t working_clauses = 0;   // clauses of the working list at the end
  random::ChaCha12Generator generator; // the solver's generator as the search left it

  // The assignment satisfies the challenge.
  bool satisfied() const { return finished && !setup_conflict; }
};

SearchResult search(const satisfiability::Challenge& challenge, const SearchOptions& options);

// The restart limit after `limit`: the smallest integer not below limit * 1.05 (in double
// precision), the largest 64-bit value when that is beyond the range.
std::uint64_t grown_step_limit(std::uint64_t limit);

} // namespace kel::velunder
