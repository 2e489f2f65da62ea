// Solver: the search's state in one place, and the phases that work on it.
//
// One Solver lives for one call of search(). Its phases are one file each:
//   setup.cpp  seeding, preprocessing, the clause and occurrence arrays, and the state of a try
//              (assignment, true counts, break counts, unsatisfied list) built from scratch
//   flip.cpp   the flips: the choice of a clause and of its variable, and the incremental update
//              of the state
// and search.cpp holds the loop around them.
//
// A flip never reads a clause's literals, apart from those of the clause it repairs: each
// clause keeps its number of true literals and the XOR of their variables, which is the one
// true variable itself while the count is 1. So a flip walks the clauses of the variable's two
// literals and reads and writes one 8-byte word of each; a break count changes only where a
// clause's count passes between 0, 1 and 2.
#pragma once

#include "kel-algorithms/src/satisfiability/breakweight/search.h"

#include <cstdint>

namespace kel::breakweight {

using satisfiability::Challenge;
using satisfiability::Clause;

// A forced variable's value in `forced_`: 0 free, else one of these.
inline constexpr std::uint8_t kForcedTrue = 1;
inline constexpr std::uint8_t kForcedFalse = 2;

// Literals are kept as slots: 2v for +(v + 1), 2v + 1 for -(v + 1).
inline std::uint32_t slot_of(std::int32_t l) {
  const std::uint32_t v = static_cast<std::uint32_t>(l < 0 ? -static_cast<std::int64_t>(l) : l) - 1;
  return 2 * v + (l < 0);
}
inline std::uint32_t variable_of_slot(std::uint32_t slot) {
  return slot >> 1;
}

// A clause's state in one word: its number of true literals in the low half, the XOR of their
// variables in the high half. A literal of v turning true adds 1 to the word and XORs v << 32
// into it; turning false, it subtracts 1 and XORs the same.
inline std::uint32_t true_count(std::uint64_t state) {
  return static_cast<std::uint32_t>(state);
}
inline std::uint32_t true_xor(std::uint64_t state) {
  return static_cast<std::uint32_t>(state >> 32);
}

class Solver {
public:
  Solver(const Challenge& challenge, const SearchOptions& options);

  SearchResult run();

private:
  // ---- Set-up (setup.cpp)
  bool set_up(SearchResult& result);
  void build_clauses(const Vec<Clause>& working);
  void start_try();

  // ---- Flips (flip.cpp)
  template <bool kObserved> void run_flips(std::uint64_t count);
  [[gnu::always_inline]] std::uint32_t choose_variable();
  [[gnu::always_inline]] void flip(std::uint32_t v);

  [[gnu::always_inline]] void add_unsatisfied(std::uint32_t c) {
    unsatisfied_position_.data()[c] = unsatisfied_count_;
    unsatisfied_.data()[unsatisfied_count_++] = c;
  }
  [[gnu::always_inline]] void remove_unsatisfied(std::uint32_t c) {
    std::uint32_t* const position = unsatisfied_position_.data();
    std::uint32_t* const list = unsatisfied_.data();
    const std::uint32_t p = position[c];
    const std::uint32_t last = list[--unsatisfied_count_];
    list[p] = last;
    position[last] = p;
  }

  // ---- The call
  const Challenge& challenge_; // borrowed; read at set-up only
  const SearchOptions& options_;
  const std::uint64_t num_variables_;

  random::Xoshiro256ppGenerator generator_; // the only source of draws

  // ---- Assignment
  Vec<std::uint8_t> assignment_; // value of each variable, 0 or 1
  Vec<std::uint8_t> forced_;     // kForcedTrue/kForcedFalse: forced by preprocessing

  // ---- Clauses: the working list as literal slots, clause after clause
  Vec<std::uint32_t> clause_start_; // m + 1 offsets into literals_
  Vec<std::uint32_t> literals_;
  std::uint32_t clause_count_ = 0;
  std::uint32_t longest_ = 0;

  // ---- Occurrences: the clauses of each literal slot, in ascending order
  Vec<std::uint32_t> occurrence_start_; // 2n + 1 offsets into occurrences_
  Vec<std::uint32_t> occurrences_;

  // ---- The state of a try
  Vec<std::uint64_t> states_; // by clause: true count and XOR
  // By variable: clauses whose only true literal is its. One entry more, past the variables:
  // where the flips add and take away when no variable's count changes, so that they need not
  // branch.
  Vec<std::uint32_t> breaks_;
  Vec<std::uint32_t> unsatisfied_;          // room for every clause; the first count are listed
  Vec<std::uint32_t> unsatisfied_position_; // by clause: its place there while listed
  std::uint32_t unsatisfied_count_ = 0;

  // ---- The choice
  Vec<std::uint64_t> weights_;    // by break count, 0 up to the most occurrences of a literal
  Vec<std::uint64_t> cumulative_; // one choice's running sums, room for the longest clause

  // ---- Counters
  // The flips run in periods, each one call of run_flips that returns: in the metered module
  // every return commits the pending charges and checks the budget, so a search that does not
  // succeed stops soon after its budget has run out. A flip visits at most the longest clause
  // and the occurrences of both literals of a variable; a period has at most kPeriodFlips flips,
  // and fewer when that many could visit more than about kPeriodVisits clauses and literals.
  static constexpr std::uint64_t kPeriodFlips = 1024;
  static constexpr std::uint64_t kPeriodVisits = std::uint64_t{1} << 16;
  std::uint64_t period_flips_ = kPeriodFlips;
  std::uint64_t try_flips_ = 0;   // flips of the running try
  std::uint64_t total_flips_ = 0; // flips in all
  std::uint64_t tries_ = 0;
};

} // namespace kel::breakweight
