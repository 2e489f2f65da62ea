// Set-up: the generator seeded from seed bytes 0..7, the first preprocessing of a copy of the
// challenge's clauses, the initial assignment (forced variables take their value, every free
// one a coin in ascending order), and the search state built from a working list and the
// assignment: clause records, occurrence lists of the short clauses, the watches of the long
// ones, and the unsatisfied list in ascending clause order. A restart builds the state again
// with the same code.
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-algorithms/src/satisfiability/velunder/solver.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel-core/include/kel/core/bytes.h"
#include "kel-core/include/kel/core/failure.h"

#include <cstring>
#include <utility>

namespace kel::velunder {

Solver::Solver(const Challenge& challenge, const SearchOptions& options)
    : challenge_(challenge), options_(options), num_variables_(challenge.num_variables) {}

Solver::SetUp Solver::set_up(SearchResult& result) {
  generator_ = random::chacha12_from_u64(load_le64(challenge_.seed.bytes));

  const std::uint64_t n = num_variables_;
  Vec<Clause> working;
  {
    PreprocessResult pre = preprocess_clauses_from(challenge_.clauses, working, n);
    result.setup_conflict = pre.conflict;
    if (working.empty()) {
      result.assignment = std::move(pre.fixed_true);
      result.finished = true;
      result.solved_by_preprocessing = true;
      return SetUp::kSolvedByPreprocessing;
    }
    forced_ = Vec<std::uint8_t>::zeroed(n);
    merge_forced(pre);
  }
  learned_ = hashing::LearnedClauses();

  assignment_ = Vec<std::uint8_t>::zeroed(n);
  for (std::uint64_t v = 0; v < n; ++v) {
    const std::uint8_t f = forced_.data()[v];
    assignment_.data()[v] = f == kForcedTrue    ? 1
                            : f == kForcedFalse ? 0
                                                : random::draw_bernoulli(generator_, 0.5);
  }
  step_limit_ = n > UINT64_MAX / STEP_LIMIT_FACTOR ? UINT64_MAX : STEP_LIMIT_FACTOR * n;
  step_count_ = 0;
  build_state(std::move(working));
  return SetUp::kSearch;
}

void Solver::merge_forced(const PreprocessResult& pre) {
  std::uint8_t* const forced = forced_.data();
  const std::uint8_t* const fixed_true = pre.fixed_true.data();
  const std::uint8_t* const fixed_false = pre.fixed_false.data();
  for (std::uint64_t v = 0; v < num_variables_; ++v) {
    if (fixed_true[v]) forced[v] = kForcedTrue;
    if (fixed_false[v]) forced[v] = kForcedFalse;
  }
}

void Solver::release_state() {
  working_ = Vec<Clause>();
  records_ = Vec<std::uint32_t>();
  occurrence_start_ = Vec<std::uint32_t>();
  occurrences_ = Vec<std::uint32_t>();
  long_clauses_ = Vec<LongClause>();
  long_bodies_ = Vec<LongClauseBody>();
  literal_values_ = Vec<std::uint8_t>();
  watches_ = Vec<Vec<WatchEntry>>();
  at_most_one_ = Vec<Vec<std::uint64_t>>();
  critical_counts_ = Vec<std::uint32_t>();
  unsatisfied_ = Vec<std::uint32_t>();
  unsatisfied_count_ = 0;
  first_counts_ = Vec<std::uint32_t>();
  first_bits_ = Vec<std::uint64_t>();
  recorded_bits_ = Vec<std::uint64_t>();
  changed_words_ = Vec<std::uint64_t>();
  distinct_first_ = 0;
  changed_ = Vec<std::int32_t>();
}

// Builds the search state from `working` and assignment_: the occurrence lists are filled from
// the records. `working` is kept as working_ when it has long clauses, and released as soon as
// the records hold it otherwise.
void Solver::build_state(Vec<Clause>&& working) {
  const std::uint64_t n = num_variables_;
  const std::uint64_t m = working.size();
  const std::uint64_t long_length = options_.long_clause_length;
  if (m >= (std::uint64_t{1} << 32)) fail("more clauses than 32-bit clause indices address");
  std::uint64_t word_total = 0;
  std::uint64_t short_literals = 0;
  std::uint64_t long_count = 0;
  std::uint64_t longest = 0;
  literal_count_ = 0;
  for (const Clause& c : working) {
    // Preprocessing leaves no empty clause; the unsatisfied list counts every first literal.
    if (c.empty()) fail("first literal of an empty clause");
    literal_count_ += c.size();
    if (c.size() > longest) longest = c.size();
    if (c.size() >= long_length) {
      word_total += kLongRecordWords;
      ++long_count;
    } else {
      word_total += kHeader + c.size();
      short_literals += c.size();
    }
  }
  if (word_total >= kNotListed || longest >= kLongFlag)
    fail("working clauses too large for 32-bit record offsets");
  if (n > (std::uint64_t{1} << 62)) fail("capacity overflow");
  clause_count_ = m;

  // Each slot's occurrences are counted one entry on, at start[slot + 1].
  records_ = Vec<std::uint32_t>::with_capacity(word_total);
  occurrence_start_ = Vec<std::uint32_t>::zeroed(2 * n + 1);
  if (long_count != 0) {
    long_clauses_ = Vec<LongClause>::with_capacity(long_count);
    long_bodies_ = Vec<LongClauseBody>::with_capacity(long_count);
    critical_counts_ = Vec<std::uint32_t>::zeroed(n);
    literal_values_ = Vec<std::uint8_t>::zeroed(2 * n + 1);
    for (std::uint64_t v = 0; v < n; ++v)
      set_literal_values(static_cast<std::uint32_t>(v));
    make_long_clause_lists(working);
  }
  std::uint32_t* start = occurrence_start_.data();
  const std::uint8_t* assignment = assignment_.data();
  for (const Clause& c : working) {
    const ClauseRef ref = static_cast<ClauseRef>(records_.size());
    if (c.size() >= long_length) {
      build_long_clause(ref, c);
      continue;
    }
    std::uint32_t true_count = 0;
    for (const std::int32_t l : c) {
      const std::uint32_t v = static_cast<std::uint32_t>(variable_of(l));
      check_index(v, n);
      true_count += l > 0 ? assignment[v] : 1 - assignment[v];
      ++start[positive_slot(v) + (l < 0) + 1];
    }
    std::uint32_t* const record = records_.extend_uninitialized(kHeader + c.size());
    record[kCount] = true_count;
    record[kPosition] = kNotListed;
    record[kLength] = static_cast<std::uint32_t>(c.size());
    std::memcpy(record + kHeader, c.data(), c.size() * sizeof(std::int32_t));
  }
  // The long clauses read their literals from the list, which is kept for them (and for the
  // next restart); without long clauses the records are all there is.
  if (long_count != 0) {
    working_ = std::move(working);
  } else {
    working = Vec<Clause>();
  }
  const std::uint32_t* const words = records_.data();

  // Prefix sums turn the counts into each slot's start. Filling the clauses in record order
  // moves every start to the next slot's start and leaves each list in ascending clause order;
  // shifting the starts back one entry restores them.
  for (std::uint64_t s = 1; s <= 2 * n; ++s)
    start[s] += start[s - 1];
  occurrences_ = Vec<std::uint32_t>::zeroed(short_literals);
  std::uint32_t* occ = occurrences_.data();
  for (std::uint64_t c = 0; c < word_total; c = next_clause(static_cast<ClauseRef>(c))) {
    if (words[c + kLength] & kLongFlag) continue;
    const std::int32_t* lits = reinterpret_cast<const std::int32_t*>(words + c + kHeader);
    for (std::uint32_t j = 0, len = words[c + kLength]; j < len; ++j)
      occ[start[slot_of(lits[j])]++] = static_cast<ClauseRef>(c);
  }
  std::memmove(start + 1, start, 2 * n * sizeof(std::uint32_t));
  start[0] = 0;

  unsatisfied_ = Vec<std::uint32_t>::zeroed(m);
  unsatisfied_count_ = 0;
  first_counts_ = Vec<std::uint32_t>::zeroed(2 * n + 1);
  first_bits_ = Vec<std::uint64_t>::zeroed((2 * n + 1 + 63) / 64);
  recorded_bits_ = Vec<std::uint64_t>::zeroed((2 * n + 1 + 63) / 64);
  changed_words_ = Vec<std::uint64_t>::zeroed((recorded_bits_.size() + 63) / 64);
  distinct_first_ = 0;
  for (std::uint64_t c = 0; c < word_total; c = next_clause(static_cast<ClauseRef>(c)))
    if (words[c + kCount] == 0) add_unsatisfied(static_cast<ClauseRef>(c));
  for (std::uint64_t& w : changed_words_)
    w = 0;
  recording_from_empty_ = true;
  recorded_hash_ = 0;

  if (candidates_.capacity() < longest) {
    candidates_ = Vec<std::uint32_t>();
    candidates_ = Vec<std::uint32_t>::with_capacity(longest);
  }
}

// Each long clause's first two true literals under assignment_ (0 where it has fewer), into
// long_clauses_ in clause order, and the watch and at-most-one lists, each made with room for
// the entries that build_long_clause then puts in it, so that none grows while it is filled.
void Solver::make_long_clause_lists(const Vec<Clause>& working) {
  // Every literal here has passed preprocessing's range check (the working list is its output,
  // and learned clauses are made of its literals).
  const std::uint8_t* const is_true = literal_values();
  const std::uint64_t slots = 2 * num_variables_ + 1;
  Vec<std::uint32_t> watch_counts = Vec<std::uint32_t>::zeroed(slots);
  Vec<std::uint32_t> at_most_one_counts = Vec<std::uint32_t>::zeroed(slots);
  std::uint32_t* const watched = watch_counts.data() + num_variables_;
  std::uint32_t* const listed = at_most_one_counts.data() + num_variables_;
  for (const Clause& clause : working) {
    if (clause.size() < options_.long_clause_length) continue;
    std::int32_t watch[kWatched] = {0, 0};
    std::uint32_t true_count = 0;
    for (const std::int32_t l : clause) {
      if (is_true[l]) watch[true_count++] = l;
      if (true_count == kWatched) break;
    }
    long_clauses_.push(LongClause{watch[0], watch[1]});
    if (true_count == kWatched) {
      ++watched[watch[0]];
      ++watched[watch[1]];
    } else {
      for (const std::int32_t l : clause)
        ++listed[l];
    }
  }
  watches_ = Vec<Vec<WatchEntry>>::with_capacity(slots);
  at_most_one_ = Vec<Vec<std::uint64_t>>::with_capacity(slots);
  for (std::uint64_t s = 0; s < slots; ++s) {
    watches_.push(Vec<WatchEntry>::with_capacity(watch_counts[s]));
    at_most_one_.push(Vec<std::uint64_t>::with_capacity(at_most_one_counts[s]));
  }
}

// A long clause's record and its status under assignment_ (its literals stay in `clause`, its
// first two true literals are in long_clauses_ already): a watched clause takes them as
// watches, one with at most one is listed under every literal.
void Solver::build_long_clause(ClauseRef ref, const Clause& clause) {
  const std::uint32_t index = static_cast<std::uint32_t>(long_bodies_.size());
  const std::int32_t* const lits = clause.data();
  const std::size_t len = clause.size();
  const std::int32_t watch[kWatched] = {long_clauses_[index].first, long_clauses_[index].second};
  const std::uint32_t true_count = (watch[0] != 0) + (watch[1] != 0);
  std::uint32_t* const record = records_.extend_uninitialized(kLongRecordWords);
  record[kCount] = true_count;
  record[kPosition] = kNotListed;
  record[kLength] = static_cast<std::uint32_t>(len) | kLongFlag;
  record[kLongFirstLiteral] = static_cast<std::uint32_t>(lits[0]);
  record[kLongIndex] = index;
  long_bodies_.push(LongClauseBody{lits, static_cast<std::uint32_t>(len), 0, ref, 0});
  if (true_count == kWatched) {
    push_watch(watch[0], WatchEntry{index, 0, 0});
    push_watch(watch[1], WatchEntry{index, 0, 0});
    return;
  }
  const std::uint64_t entry = list_entry(index, 0);
  if (true_count == 1) ++critical_counts_.data()[variable_of(watch[0])];
  for (std::size_t j = 0; j < len; ++j)
    push_at_most_one(lits[j], entry);
}

} // namespace kel::velunder
