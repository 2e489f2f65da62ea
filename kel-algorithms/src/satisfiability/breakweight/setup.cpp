// Set-up: the generator seeded from seed bytes 0..7, velunder's preprocessing of a copy of the
// challenge's clauses, the working list laid out as literal slots with the occurrence lists of
// every slot, the distribution's weights; and the state of each try, built from scratch: the
// assignment (forced variables take their value, every other one a coin, in ascending order),
// the clauses' true counts and XORs, the break counts and the unsatisfied list in ascending
// clause order.
#include "kel-algorithms/src/satisfiability/breakweight/solver.h"
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel-core/include/kel/core/bytes.h"
#include "kel-core/include/kel/core/failure.h"

#include <cstring>
#include <utility>

namespace kel::breakweight {

Solver::Solver(const Challenge& challenge, const SearchOptions& options)
    : challenge_(challenge), options_(options), num_variables_(challenge.num_variables) {}

bool Solver::set_up(SearchResult& result) {
  generator_ = random::xoshiro_from_u64(load_le64(challenge_.seed.bytes));

  const std::uint64_t n = num_variables_;
  Vec<Clause> working;
  {
    velunder::PreprocessResult pre =
        velunder::preprocess_clauses_from(challenge_.clauses, working, n);
    if (pre.conflict) {
      // The rules are sound: a clause that lost its last literal cannot be satisfied.
      result.refuted = true;
      return false;
    }
    if (working.empty()) {
      result.assignment = std::move(pre.fixed_true);
      result.satisfied = true;
      result.solved_by_preprocessing = true;
      return false;
    }
    forced_ = Vec<std::uint8_t>::zeroed(n);
    for (std::uint64_t v = 0; v < n; ++v) {
      forced_.data()[v] = pre.fixed_true.data()[v]    ? kForcedTrue
                          : pre.fixed_false.data()[v] ? kForcedFalse
                                                      : 0;
    }
  }
  build_clauses(working);
  working = Vec<Clause>();

  std::uint32_t most_occurrences = 0;
  const std::uint32_t* const start = occurrence_start_.data();
  for (std::uint64_t s = 0; s + 1 < occurrence_start_.size(); ++s)
    if (start[s + 1] - start[s] > most_occurrences) most_occurrences = start[s + 1] - start[s];
  result.longest_clause = longest_;
  result.distribution = chosen_distribution(options_.settings, longest_);
  weights_ = break_weights(result.distribution, most_occurrences, longest_);
  const std::uint64_t visits = static_cast<std::uint64_t>(longest_) + 2 * most_occurrences;
  period_flips_ = kPeriodVisits / visits;
  if (period_flips_ > kPeriodFlips) period_flips_ = kPeriodFlips;
  if (period_flips_ == 0) period_flips_ = 1;
  cumulative_ = Vec<std::uint64_t>::zeroed(longest_);

  const std::uint64_t span = (occurrence_start_.size() - 1) / 2; // variables the clauses name
  assignment_ = Vec<std::uint8_t>::zeroed(n);
  states_ = Vec<std::uint64_t>::zeroed(clause_count_);
  breaks_ = Vec<std::uint32_t>::zeroed(span + 1);
  unsatisfied_ = Vec<std::uint32_t>::zeroed(clause_count_);
  unsatisfied_position_ = Vec<std::uint32_t>::zeroed(clause_count_);
  start_try();
  return true;
}

// The clause and occurrence arrays of `working`, which preprocessing has left with at least two
// literals in every clause, all in range, no variable twice.
void Solver::build_clauses(const Vec<Clause>& working) {
  const std::uint64_t m = working.size();
  std::uint64_t total = 0;
  std::uint64_t longest = 0;
  std::uint64_t span = 0;
  for (const Clause& c : working) {
    total += c.size();
    if (c.size() > longest) longest = c.size();
    for (const std::int32_t l : c) {
      const std::uint64_t v = variable_of_slot(slot_of(l));
      if (v >= span) span = v + 1;
    }
  }
  if (m >= UINT32_MAX || total >= UINT32_MAX)
    fail("working clauses too many for 32-bit clause and literal offsets");
  clause_count_ = static_cast<std::uint32_t>(m);
  longest_ = static_cast<std::uint32_t>(longest);

  // Each slot's occurrences are counted one entry on, at start[slot + 1].
  clause_start_ = Vec<std::uint32_t>::with_capacity(m + 1);
  literals_ = Vec<std::uint32_t>::with_capacity(total);
  occurrence_start_ = Vec<std::uint32_t>::zeroed(2 * span + 1);
  std::uint32_t* const start = occurrence_start_.data();
  for (const Clause& c : working) {
    clause_start_.push(static_cast<std::uint32_t>(literals_.size()));
    for (const std::int32_t l : c) {
      const std::uint32_t slot = slot_of(l);
      literals_.push(slot);
      ++start[static_cast<std::uint64_t>(slot) + 1]; // the last slot is 2^32 - 1
    }
  }
  clause_start_.push(static_cast<std::uint32_t>(literals_.size()));

  // Prefix sums turn the counts into each slot's start. Filling the clauses in order moves every
  // start to the next slot's start and leaves each list in ascending clause order; shifting the
  // starts back one entry restores them.
  for (std::uint64_t s = 1; s <= 2 * span; ++s)
    start[s] += start[s - 1];
  occurrences_ = Vec<std::uint32_t>::zeroed(total);
  std::uint32_t* const occ = occurrences_.data();
  const std::uint32_t* const lits = literals_.data();
  const std::uint32_t* const clause_start = clause_start_.data();
  for (std::uint32_t c = 0; c < clause_count_; ++c)
    for (std::uint32_t j = clause_start[c]; j < clause_start[c + 1]; ++j)
      occ[start[lits[j]]++] = c;
  std::memmove(start + 1, start, 2 * span * sizeof(std::uint32_t));
  start[0] = 0;
}

void Solver::start_try() {
  ++tries_;
  try_flips_ = 0;
  const std::uint64_t n = num_variables_;
  std::uint8_t* const assignment = assignment_.data();
  const std::uint8_t* const forced = forced_.data();
  for (std::uint64_t v = 0; v < n; ++v) {
    assignment[v] = forced[v] == kForcedTrue    ? 1
                    : forced[v] == kForcedFalse ? 0
                                                : random::draw_bernoulli(generator_, 0.5);
  }

  const std::uint32_t* const lits = literals_.data();
  const std::uint32_t* const clause_start = clause_start_.data();
  std::uint64_t* const states = states_.data();
  std::uint32_t* const breaks = breaks_.data();
  std::memset(breaks, 0, breaks_.size() * sizeof(std::uint32_t));
  unsatisfied_count_ = 0;
  for (std::uint32_t c = 0; c < clause_count_; ++c) {
    std::uint32_t count = 0;
    std::uint32_t x = 0;
    for (std::uint32_t j = clause_start[c]; j < clause_start[c + 1]; ++j) {
      const std::uint32_t v = variable_of_slot(lits[j]);
      // Slot 2v is true when v is, slot 2v + 1 when it is not.
      if (assignment[v] != (lits[j] & 1)) {
        ++count;
        x ^= v;
      }
    }
    states[c] = static_cast<std::uint64_t>(x) << 32 | count;
    if (count == 0) {
      add_unsatisfied(c);
    } else if (count == 1) {
      ++breaks[x];
    }
  }
}

} // namespace kel::breakweight
