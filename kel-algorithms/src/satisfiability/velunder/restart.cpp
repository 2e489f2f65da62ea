// Restart: the learned clauses join the end of the working list in the order they were first
// recorded, every variable is drawn anew, the list is preprocessed again, the step limit grows
// by 5 percent (grown_step_limit) and the search state is built anew from the new list and
// assignment.
//
// Learned clauses that preprocessing refutes together with the rest are dropped and the list
// before them is kept. Forcings accumulate: every variable that any preprocessing forced keeps
// its value.
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-algorithms/src/satisfiability/velunder/solver.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel-core/include/kel/core/failure.h"

#include <utility>

namespace kel::velunder {

std::uint64_t grown_step_limit(std::uint64_t limit) {
  const double grown = __builtin_ceil(static_cast<double>(limit) * STEP_LIMIT_GROWTH);
  if (!(grown < 18446744073709551616.0)) return UINT64_MAX;
  return static_cast<std::uint64_t>(grown);
}

void Solver::restart() {
  // The records can only address 2^32 words: a list that cannot fit even before preprocessing
  // is refused here, before its copies are made (at 10^6 variables the first restart's learned
  // clauses alone come to tens of billions of literals).
  if ((clause_count_ + learned_.size()) * kHeader + literal_count_ + learned_.literal_total() >=
      kNotListed)
    fail("working clauses too large for 32-bit record offsets");

  // The working list, then this restart's learned clauses; the clauses before them are the
  // list to fall back on. The search state is rebuilt below; releasing it first keeps the
  // peak down.
  Vec<Clause> working = take_working_list();
  release_state();
  const std::size_t kept = working.size();
  working.reserve_exact(learned_.size());
  learned_.for_each([&](Clause&& c) {
#if KEL_SEARCH_OBSERVER
    if (options_.observer.appended)
      options_.observer.appended(options_.observer.context, c.data(), c.size());
#endif
    working.push(std::move(c));
  });
  learned_.clear();

  std::uint8_t* assignment = assignment_.data();
  for (std::uint64_t v = 0; v < num_variables_; ++v)
    assignment[v] = random::draw_bernoulli(generator_, 0.5);

  {
    Vec<Clause> simplified;
    // The list before the learned clauses is the output of a preprocessing, and a learned
    // clause is sorted, without repeats, and never holds a literal with its negation (both
    // would have been false at once): they are clean up to the first one of fewer than two
    // literals.
    std::size_t clean = kept;
    while (clean < working.size() && working[clean].size() >= 2)
      ++clean;
    PreprocessResult pre = preprocess_clauses_from(working, simplified, num_variables_, clean);
    if (pre.conflict) {
      working.truncate(kept);
    } else {
      working = std::move(simplified);
      merge_forced(pre);
    }
  }
  const std::uint8_t* forced = forced_.data();
  for (std::uint64_t v = 0; v < num_variables_; ++v)
    if (forced[v]) assignment[v] = forced[v] == kForcedTrue;

  step_limit_ = grown_step_limit(step_limit_);
  step_count_ = 0;
  ++restarts_;
  build_state(std::move(working));
}

// The working list: the one the state was built from when it was kept, else (no long clauses)
// read back from the records, its clauses in order, each of exactly its literals.
Vec<Clause> Solver::take_working_list() {
  if (!working_.empty()) return std::move(working_);
  Vec<Clause> list = Vec<Clause>::with_capacity(clause_count_);
  const std::uint32_t* const words = records_.data();
  const std::uint64_t word_total = records_.size();
  for (std::uint64_t c = 0; c < word_total; c = next_clause(static_cast<ClauseRef>(c))) {
    const std::int32_t* lits = reinterpret_cast<const std::int32_t*>(words + c + kHeader);
    list.push(Clause::from(lits, words[c + kLength]));
  }
  return list;
}

} // namespace kel::velunder
