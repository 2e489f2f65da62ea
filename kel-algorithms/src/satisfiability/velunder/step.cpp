// One search step: repair the first unsatisfied clause by flipping the variable that breaks the
// fewest clauses, with a random walk when every choice breaks something, and keep the true
// counts and the unsatisfied list current.
//
// A variable's break count is the number of long clauses whose only true literal is its
// (critical_counts_) plus a walk over the short clauses of its true polarity that have one true
// literal, stopped as soon as the count passes the running minimum. A flip walks the flipped
// variable's short occurrences, negative first; the long clauses whose status the flip changes
// are found through the lists of the two literals, and their joining or leaving the unsatisfied
// list is merged by clause order into the walk that would have met them, so the list changes in
// exactly the order one walk over all clauses would give. The step and the flip are compiled
// twice: without long clauses they are the plain loops.
#include "kel-algorithms/src/satisfiability/velunder/solver.h"
#include "kel-challenges/src/random/sampling.h"

#include <algorithm>
#include <utility>

namespace kel::velunder {

template <bool kHasLong> bool Solver::run_period() {
  const std::uint64_t max_steps = options_.max_steps;
  while (unsatisfied_count_ != 0 && total_steps_ < max_steps) {
    step<kHasLong>();
    ++step_count_;
    ++total_steps_;
    if (step_count_ % LEARN_INTERVAL == 0) record_learned_clause();
    if (unsatisfied_count_ == 0) break;
    if (step_count_ >= step_limit_) {
      restart();
      return true;
    }
  }
  return false;
}

template bool Solver::run_period<false>();
template bool Solver::run_period<true>();

template <bool kHasLong> void Solver::step() {
  const std::uint32_t* const words = records_.data();
  const std::uint32_t* const start = occurrence_start_.data();
  const ClauseRef* const occ = occurrences_.data();
  const std::uint8_t* const assignment = assignment_.data();
  std::uint32_t* const candidates = candidates_.data();

  const ClauseRef c = unsatisfied_.data()[0];
  std::uint32_t len = words[c + kLength];
  const std::int32_t* lits = reinterpret_cast<const std::int32_t*>(words + c + kHeader);
  if (kHasLong && (len & kLongFlag)) {
    len &= ~kLongFlag;
    lits = long_bodies_.data()[words[c + kLongIndex]].literals;
  }

  std::uint64_t minimum = clause_count_;
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < len; ++j) {
    const std::uint64_t v = variable_of(lits[j]);
    // The polarity that is true for v now: its positive literal when v is true.
    const std::uint64_t slot = positive_slot(v) + (assignment[v] ^ 1);
    std::uint64_t breaks = 0;
    if constexpr (kHasLong) breaks = critical_counts_.data()[v];
    if (!kHasLong || breaks <= minimum) {
      for (std::uint32_t p = start[slot], e = start[slot + 1]; p < e; ++p) {
        if (words[occ[p] + kCount] == 1 && ++breaks > minimum) break;
      }
    }
    if (breaks < minimum) {
      minimum = breaks;
      candidates[0] = static_cast<std::uint32_t>(v);
      k = 1;
    } else if (breaks == minimum) {
      candidates[k++] = static_cast<std::uint32_t>(v);
    }
  }

  std::uint32_t chosen;
  if (minimum == 0) {
    chosen = k == 1 ? candidates[0] : candidates[random::uniform_int_single(generator_, 0, k)];
  } else if (random::draw_bernoulli(generator_, RANDOM_WALK_PROBABILITY)) {
    chosen = static_cast<std::uint32_t>(
        variable_of(lits[random::uniform_int_single(generator_, 0, len)]));
  } else {
    chosen = candidates[random::uniform_int_single(generator_, 0, k)];
  }
  flip<kHasLong>(chosen);
}

// The walks of a flip over short occurrences. In the clauses of [d, end) the flipped variable's
// literal turns true (a count that reaches 1 leaves the unsatisfied list) or false (a count of 1
// joins it). The plain walks are unrolled twice: the metered module charges every pass of a
// loop, and a pass over two occurrences halves those charges (11 fewer instructions a step
// metered at 10^4 variables, 2 fewer plain).
__attribute__((always_inline)) inline void Solver::gain_true_literal(const ClauseRef* d,
                                                                     const ClauseRef* end) {
  std::uint32_t* const words = records_.data();
#pragma clang loop unroll_count(2)
  for (; d != end; ++d)
    if (++words[*d + kCount] == 1) remove_unsatisfied(*d);
}

__attribute__((always_inline)) inline void Solver::lose_true_literal(const ClauseRef* d,
                                                                     const ClauseRef* end) {
  std::uint32_t* const words = records_.data();
#pragma clang loop unroll_count(2)
  for (; d != end; ++d) {
    if (words[*d + kCount] == 1) add_unsatisfied(*d);
    --words[*d + kCount];
  }
}

// The same walks with the long clauses that leave (`removals`) or join (`additions`) the
// unsatisfied list on this side of the flip merged in by clause order, after them the rest.
__attribute__((always_inline)) inline void Solver::gain_true_literal(const ClauseRef* d,
                                                                     const ClauseRef* end,
                                                                     const ClauseRef* removal,
                                                                     const ClauseRef* removal_end) {
  std::uint32_t* const words = records_.data();
  for (; d != end; ++d) {
    for (; removal != removal_end && *removal < *d; ++removal)
      remove_unsatisfied(*removal);
    if (++words[*d + kCount] == 1) remove_unsatisfied(*d);
  }
  for (; removal != removal_end; ++removal)
    remove_unsatisfied(*removal);
}

__attribute__((always_inline)) inline void
Solver::lose_true_literal(const ClauseRef* d, const ClauseRef* end, const ClauseRef* addition,
                          const ClauseRef* addition_end) {
  std::uint32_t* const words = records_.data();
  for (; d != end; ++d) {
    for (; addition != addition_end && *addition < *d; ++addition)
      add_unsatisfied(*addition);
    if (words[*d + kCount] == 1) add_unsatisfied(*d);
    --words[*d + kCount];
  }
  for (; addition != addition_end; ++addition)
    add_unsatisfied(*addition);
}

// The flip walks v's negative occurrences first, then its positive ones.
template <bool kHasLong> void Solver::flip(std::uint32_t v) {
  const std::uint32_t* const start = occurrence_start_.data();
  const ClauseRef* const occ = occurrences_.data();
  std::uint8_t* const assignment = assignment_.data();
  const std::uint64_t positive = positive_slot(v);
  const ClauseRef* const neg = occ + start[positive + 1];
  const ClauseRef* const neg_end = occ + start[positive + 2];
  const ClauseRef* const pos = occ + start[positive];
  const ClauseRef* const pos_end = neg;
  const bool was_true = assignment[v] != 0;

  if constexpr (kHasLong) {
    // The long clauses are brought up to date under the new value first; what they do to the
    // unsatisfied list waits in long_removals_ and long_additions_, each in clause order, for
    // the walk that would have met them: removals come with the literal turning true.
    const std::int32_t literal = static_cast<std::int32_t>(v + 1);
    assignment[v] ^= 1;
    set_literal_values(v);
    update_long_clauses(was_true ? -literal : literal, was_true ? literal : -literal);
  }
  if (!kHasLong || (long_removals_.empty() && long_additions_.empty())) {
    if (was_true) {
      gain_true_literal(neg, neg_end);
      lose_true_literal(pos, pos_end);
    } else {
      lose_true_literal(neg, neg_end);
      gain_true_literal(pos, pos_end);
    }
  } else {
    const ClauseRef* const removals = long_removals_.data();
    const ClauseRef* const removals_end = removals + long_removals_.size();
    const ClauseRef* const additions = long_additions_.data();
    const ClauseRef* const additions_end = additions + long_additions_.size();
    if (was_true) {
      gain_true_literal(neg, neg_end, removals, removals_end);
      lose_true_literal(pos, pos_end, additions, additions_end);
    } else {
      lose_true_literal(neg, neg_end, additions, additions_end);
      gain_true_literal(pos, pos_end, removals, removals_end);
    }
  }
  if constexpr (!kHasLong) assignment[v] ^= 1;
#if KEL_SEARCH_OBSERVER
  if (options_.observer.after_step)
    options_.observer.after_step(options_.observer.context, v, assignment);
#endif
}

// The long clauses whose status changes when `became_true` turns true and `became_false` turns
// false (assignment_ already holds the new value). No clause holds both, since preprocessing
// leaves no clause with a literal and its negation.
void Solver::update_long_clauses(std::int32_t became_true, std::int32_t became_false) {
  std::uint32_t* const words = records_.data();
  std::uint32_t* const critical = critical_counts_.data();
  LongClause* const clauses = long_clauses_.data();
  LongClauseBody* const bodies = long_bodies_.data();
  long_removals_.truncate(0);
  long_additions_.truncate(0);

  // Clauses with at most one true literal gain one: 0 -> 1 leaves the unsatisfied list, 1 -> 2
  // is watched from now on by its two true literals.
  {
    Vec<std::uint64_t>& list = at_most_one_of(became_true);
    std::uint64_t* const entries = list.data();
    std::size_t kept = 0;
    for (std::size_t i = 0, size = list.size(); i < size; ++i) {
      const std::uint64_t entry = entries[i];
      const std::uint32_t index = static_cast<std::uint32_t>(entry);
      LongClauseBody& body = bodies[index];
      if (body.epoch != static_cast<std::uint32_t>(entry >> 32)) continue; // rose above one since
      LongClause& lc = clauses[index];
      std::uint32_t& status = words[body.ref + kCount];
      if (status == 0) {
        status = 1;
        lc.first = became_true;
        ++critical[variable_of(became_true)];
        long_removals_.push(body.ref);
        entries[kept++] = entry;
      } else {
        --critical[variable_of(lc.first)];
        status = kWatched;
        lc.second = became_true;
        ++body.epoch;
        push_watch(lc.first, WatchEntry{index, 0, 0});
        push_watch(became_true, WatchEntry{index, 0, 0});
      }
    }
    list.truncate(kept);
  }

  // Clauses whose only true literal this was have none left.
  {
    Vec<std::uint64_t>& list = at_most_one_of(became_false);
    std::uint64_t* const entries = list.data();
    std::size_t kept = 0;
    for (std::size_t i = 0, size = list.size(); i < size; ++i) {
      const std::uint64_t entry = entries[i];
      const std::uint32_t index = static_cast<std::uint32_t>(entry);
      const LongClauseBody& body = bodies[index];
      if (body.epoch != static_cast<std::uint32_t>(entry >> 32)) continue;
      std::uint32_t& status = words[body.ref + kCount];
      if (status == 1 && clauses[index].first == became_false) {
        status = 0;
        --critical[variable_of(became_false)];
        long_additions_.push(body.ref);
      }
      entries[kept++] = entry;
    }
    list.truncate(kept);
  }

  // Clauses watched by the literal that turned false: another true literal takes its place, or
  // the clause is down to its other watch. Every entry of the list watches (WatchEntry), so the
  // other watch is the one of the two that is not `became_false`. The replacement cannot be
  // `became_false` itself, which is false, so the list walked never grows.
  {
    Vec<WatchEntry>* const lists = watches_.data() + static_cast<std::int64_t>(num_variables_);
    const std::uint8_t* const is_true = literal_values();
    Vec<WatchEntry>& list = lists[became_false];
    const WatchEntry* entry = list.data();
    const WatchEntry* const end = entry + list.size();
    for (; entry != end; ++entry) {
      const std::uint32_t index = entry->index;
      LongClause& lc = clauses[index];
      const std::int32_t other = lc.first ^ lc.second ^ became_false;
      // The watch moves to `replacement`; its new entry keeps `spare` for the next time.
      auto move = [&](std::int32_t replacement, std::int32_t spare) {
        lc.first = other;
        lc.second = replacement;
        lists[replacement].push(WatchEntry{index, became_false, spare});
      };
      const std::int32_t blocker = entry->blocker, spare = entry->spare;
      if (is_true[blocker] && blocker != other) {
        move(blocker, spare);
      } else if (is_true[spare] && spare != other) {
        move(spare, blocker);
      } else {
        const Replacement found = find_true_literal(bodies[index], other);
        if (found.literal != 0) {
          move(found.literal, found.spare);
        } else {
          long_clause_falls_to_one(index, other);
        }
      }
    }
    list.truncate(0);
  }
  std::sort(long_removals_.data(), long_removals_.data() + long_removals_.size());
  std::sort(long_additions_.data(), long_additions_.data() + long_additions_.size());
}

// A true literal of the clause other than `other`, searched round it from where the last search
// ended, and the next true one among the few literals after it (on the same cache line, mostly)
// as the new entry's spare. The next search starts after the spare's place: the literals up to
// it were false, or are watched or spare.
__attribute__((always_inline)) inline Replacement
Solver::find_true_literal(LongClauseBody& body, std::int32_t other) const {
  constexpr std::uint32_t kSpareLookahead = 8;
  const std::uint8_t* const is_true = literal_values();
  const std::int32_t* const lits = body.literals;
  const std::uint32_t length = body.length;
  const std::uint32_t scan = body.scan;
  std::uint32_t j = scan;
  for (; j < length; ++j)
    if (lits[j] != other && is_true[lits[j]]) goto found;
  for (j = 0; j < scan; ++j)
    if (lits[j] != other && is_true[lits[j]]) goto found;
  return Replacement{0, 0};
found:
  const std::int32_t literal = lits[j];
  for (std::uint32_t ahead = 1; ahead <= kSpareLookahead && ahead < length; ++ahead) {
    std::uint32_t k = j + ahead;
    if (k >= length) k -= length;
    const std::int32_t l = lits[k];
    if (l != other && l != literal && is_true[l]) {
      body.scan = k + 1 == length ? 0 : k + 1;
      return Replacement{literal, l};
    }
  }
  body.scan = j;
  return Replacement{literal, 0};
}

// A watched long clause is left with the one true literal `remaining`: it counts in that
// variable's break count and is listed under every one of its literals, and its remaining
// watch's entry goes (the other's list is the one being walked, which is emptied after).
void Solver::long_clause_falls_to_one(std::uint32_t index, std::int32_t remaining) {
  LongClauseBody& body = long_bodies_.data()[index];
  records_.data()[body.ref + kCount] = 1;
  long_clauses_.data()[index].first = remaining;
  ++critical_counts_.data()[variable_of(remaining)];
  remove_watch(remaining, index);
  const std::uint64_t entry = list_entry(index, ++body.epoch);
  const std::uint32_t length = body.length;
  const std::int32_t* const lits = body.literals;
  for (std::uint32_t j = 0; j < length; ++j)
    push_at_most_one(lits[j], entry);
}

// Takes the entry of clause `index` out of the watch list of `literal`. The order of a list's
// entries is free: the last one takes its place.
void Solver::remove_watch(std::int32_t literal, std::uint32_t index) {
  Vec<WatchEntry>& list = watches_of(literal);
  WatchEntry* const entries = list.data();
  const std::size_t last = list.size() - 1;
  for (std::size_t i = 0;; ++i) {
    if (entries[i].index == index) {
      entries[i] = entries[last];
      list.truncate(last);
      return;
    }
  }
}

// At-most-one lists keep entries that later events voided until they are walked. A list that is
// never walked (its literal does not change) is swept of them when it would have to grow, so no
// list holds more than twice its live entries for long.
void Solver::sweep_at_most_one(Vec<std::uint64_t>& list) {
  const LongClauseBody* const bodies = long_bodies_.data();
  std::uint64_t* const entries = list.data();
  std::size_t kept = 0;
  for (std::size_t i = 0, size = list.size(); i < size; ++i)
    if (bodies[static_cast<std::uint32_t>(entries[i])].epoch ==
        static_cast<std::uint32_t>(entries[i] >> 32))
      entries[kept++] = entries[i];
  list.truncate(kept);
}

} // namespace kel::velunder
