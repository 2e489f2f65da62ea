// Restart: the learned clauses join the end of the working list in the set's order, every
// variable is drawn anew, the list is preprocessed again, the step limit grows by 5 percent and
// the search state is built anew from the new list and assignment.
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
      std::uint8_t* forced = forced_.data();
      const std::uint8_t* t = pre.fixed_true.data();
      const std::uint8_t* f = pre.fixed_false.data();
      for (std::uint64_t v = 0; v < num_variables_; ++v) {
        if (t[v]) forced[v] = kForcedTrue;
        if (f[v]) forced[v] = kForcedFalse;
      }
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

} // namespace kel::velunder
