// Solver: all of the local search's state in one place, and the phases that work on it.
//
// One Solver lives for one call of search(). Its phases are one file each:
//   setup.cpp            seeding, the first preprocessing, the initial assignment, and building
//                        the search state from a working list (again at every restart)
//   step.cpp             the search loop of one period up to its restart (run_period), and its
//                        step: the clause to repair, the break counts, the flip
//   learned.cpp          recording a learned clause every LEARN_INTERVAL steps
//   restart.cpp          appending the learned clauses, re-drawing, preprocessing again
//   solve_challenge.cpp  run(): set-up, then one period after another until the search ends;
//                        search(), and solve_challenge's deliveries around it
//
// A clause is addressed by the offset of its record in `records_`, its ClauseRef; offsets grow
// with the clause index, so every order by ClauseRef is the order by clause index. A short
// clause's record holds its literals; a long clause's literals stay in the working list that
// the state was built from, which the solver keeps (`working_`) and hands to the next restart as
// it is. Short clauses (fewer than `long_clause_length` literals) are in the occurrence lists and
// keep exact true counts.
// Long clauses are not: each is watched by two of its true literals while it has two, and is
// listed under each of its literals while it has at most one, so that a flip costs a long
// clause something only when its count of true literals can fall to 1 or 0 or rise from them.
// Late in a search nearly every such cost is a watch that turns false: its clause's two watches
// are read (8 bytes), its entry's blocker or spare is mostly still true and takes the watch, and
// only about one watch in seven reads the clause's literals to find another.
#pragma once

#include "kel-algorithms/src/hashing/learned_clauses.h"
#include "kel-algorithms/src/satisfiability/velunder/literal.h"
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-core/include/kel/core/vec.h"

#include <cstddef>
#include <cstdint>

namespace kel::velunder {

using satisfiability::Challenge;
using satisfiability::Clause;

// A forced variable's value in `forced_`: 0 free, else one of these.
inline constexpr std::uint8_t kForcedTrue = 1;
inline constexpr std::uint8_t kForcedFalse = 2;

// A clause record is a run of 32-bit words: [count, position in unsatisfied, length word, ...].
// A short clause's literals follow its header; a long clause's record holds its first literal
// and its index in `long_clauses_`, and its length word carries kLongFlag. The count is a short
// clause's number of true literals, and a long clause's status: 0, 1, or kWatched for two or
// more.
inline constexpr std::uint32_t kCount = 0;
inline constexpr std::uint32_t kPosition = 1;
inline constexpr std::uint32_t kLength = 2;
inline constexpr std::uint32_t kHeader = 3;
inline constexpr std::uint32_t kLongFirstLiteral = kHeader;
inline constexpr std::uint32_t kLongIndex = kHeader + 1;
inline constexpr std::uint32_t kLongRecordWords = kHeader + 2;
inline constexpr std::uint32_t kLongFlag = std::uint32_t{1} << 31; // in the length word
inline constexpr std::uint32_t kNotListed = UINT32_MAX; // position of a listed-out clause
inline constexpr std::uint32_t kWatched = 2;

// A clause: the offset of its record in records_.
using ClauseRef = std::uint32_t;

// Slot of a literal among the 2n occurrence lists: 2v for +v, 2v + 1 for -v. Taken in 64 bits:
// with 2^31 variables or more, 2v no longer fits 32.
inline std::uint64_t positive_slot(std::uint64_t v) {
  return 2 * v;
}
inline std::uint64_t slot_of(std::int32_t l) {
  return positive_slot(variable_of(l)) + (l < 0);
}

// A long clause besides its record, in two parts: its watches (LongClause), all that a watch
// that turns false reads unless it must search, 8 bytes a clause so that they stay in the
// cache; and the rest (LongClauseBody), which a search for a replacement and a change of status
// read.
//
// While its status is kWatched, `first` and `second` are two of its true literals, in either
// order; while it is 1, `first` is its one true literal.
struct LongClause {
  std::int32_t first;
  std::int32_t second;
};

// A watch that turns false looks for its replacement from `scan` on, round the clause, and
// leaves `scan` where it found one: the literals just passed were false, and mostly still are.
// `epoch` grows whenever the status crosses between kWatched and at most 1, which voids the
// at-most-one entries made before.
struct LongClauseBody {
  const std::int32_t* literals; // its clause's in working_
  std::uint32_t length;
  std::uint32_t scan;
  ClauseRef ref; // its record
  std::uint32_t epoch;
};

// An entry of an at-most-one list: a long clause's index and its epoch then.
inline std::uint64_t list_entry(std::uint32_t index, std::uint32_t epoch) {
  return static_cast<std::uint64_t>(epoch) << 32 | index;
}

// An entry of a watch list: a long clause that the list's literal watches, and two literals of
// it worth trying before a search when the watch turns false (0: none, never true). `blocker`
// is the literal that last gave the watch up: local search flips many variables back soon, so
// it is often true again by then. `spare` is a true literal that the last search met just after
// the one it took, or the blocker before: one of the two is mostly still true.
// A watched clause has exactly its two entries, one in each of its watches' lists: a watch that
// moves takes its entry along, and a clause that falls to one true literal takes back the one
// its remaining watch holds, so no list holds an entry that does not watch.
struct WatchEntry {
  std::uint32_t index;
  std::int32_t blocker;
  std::int32_t spare;
};

// A search's find: a true literal to watch (0: none) and a true literal met after it (0: none).
struct Replacement {
  std::int32_t literal;
  std::int32_t spare;
};

class Solver {
public:
  Solver(const Challenge& challenge, const SearchOptions& options);

  SearchResult run();

private:
  // ---- Set-up (setup.cpp)
  // What set-up leaves to do: search, or nothing when preprocessing left no clause (the
  // result then holds the forced assignment).
  enum class SetUp { kSearch, kSolvedByPreprocessing };
  SetUp set_up(SearchResult& result);
  // Every variable that `pre` forced keeps its value from now on.
  void merge_forced(const PreprocessResult& pre);
  void build_state(Vec<Clause>&& working);
  void make_long_clause_lists(const Vec<Clause>& working);
  void build_long_clause(ClauseRef ref, const Clause& clause);
  void release_state();
  // The clause whose record follows c's.
  ClauseRef next_clause(ClauseRef c) const {
    const std::uint32_t length = records_[c + kLength];
    return c + (length & kLongFlag ? kLongRecordWords : kHeader + length);
  }

  // ---- Search step (step.cpp)
  template <bool kHasLong> bool run_period();
  template <bool kHasLong> [[gnu::always_inline]] void step();
  template <bool kHasLong> [[gnu::always_inline]] void flip(std::uint32_t v);
  void gain_true_literal(const ClauseRef* d, const ClauseRef* end);
  void lose_true_literal(const ClauseRef* d, const ClauseRef* end);
  void gain_true_literal(const ClauseRef* d, const ClauseRef* end, const ClauseRef* removal,
                         const ClauseRef* removal_end);
  void lose_true_literal(const ClauseRef* d, const ClauseRef* end, const ClauseRef* addition,
                         const ClauseRef* addition_end);
  void update_long_clauses(std::int32_t became_true, std::int32_t became_false);
  Replacement find_true_literal(LongClauseBody& body, std::int32_t other) const;
  void long_clause_falls_to_one(std::uint32_t index, std::int32_t remaining);
  // The lists of the long clauses are indexed by the literal itself, at l + n.
  Vec<WatchEntry>& watches_of(std::int32_t l) {
    return watches_.data()[static_cast<std::int64_t>(num_variables_) + l];
  }
  Vec<std::uint64_t>& at_most_one_of(std::int32_t l) {
    return at_most_one_.data()[static_cast<std::int64_t>(num_variables_) + l];
  }
  [[gnu::always_inline]] void push_watch(std::int32_t literal, WatchEntry entry) {
    watches_of(literal).push(entry);
  }
  void remove_watch(std::int32_t literal, std::uint32_t index);
  [[gnu::always_inline]] void push_at_most_one(std::int32_t literal, std::uint64_t entry) {
    Vec<std::uint64_t>& list = at_most_one_of(literal);
    if (__builtin_expect(list.size() == list.capacity(), 0) && list.size() >= 8)
      sweep_at_most_one(list);
    list.push(entry);
  }
  void sweep_at_most_one(Vec<std::uint64_t>& list);
  // Indexed by a literal: 1 while it is true (the literal 0 never is). Kept only while there are
  // long clauses, whose watches test one literal after another.
  const std::uint8_t* literal_values() const { return literal_values_.data() + num_variables_; }
  void set_literal_values(std::uint32_t v) {
    std::uint8_t* const values = literal_values_.data() + num_variables_;
    const std::int64_t l = static_cast<std::int64_t>(v) + 1;
    values[l] = assignment_.data()[v];
    values[-l] = assignment_.data()[v] ^ 1;
  }

  // A clause joining or leaving the unsatisfied list also moves the count of its first
  // literal, which the next learned clause is made of.
  [[gnu::always_inline]] void add_unsatisfied(ClauseRef d) {
    records_.data()[d + kPosition] = static_cast<std::uint32_t>(unsatisfied_count_);
    unsatisfied_.data()[unsatisfied_count_++] = d;
    count_first_literal(d);
  }
  [[gnu::always_inline]] void remove_unsatisfied(ClauseRef d) {
    std::uint32_t* const words = records_.data();
    const std::uint32_t p = words[d + kPosition];
    if (__builtin_expect(p == kNotListed, 0)) fail("clause missing from the unsatisfied list");
    if (__builtin_expect(unsatisfied_count_ == 0, 0)) fail("remove from an empty unsatisfied list");
    words[d + kPosition] = kNotListed;
    uncount_first_literal(d);
    const ClauseRef e = unsatisfied_.data()[--unsatisfied_count_];
    if (p < unsatisfied_count_) {
      unsatisfied_.data()[p] = e;
      words[e + kPosition] = p;
    }
  }

  // ---- Learned clauses (learned.cpp)
  void record_learned_clause();
  [[gnu::always_inline]] void count_first_literal(ClauseRef d) {
    const std::uint64_t s = first_slot(d);
    if (first_counts_.data()[s]++ == 0) {
      first_bits_.data()[s >> 6] |= std::uint64_t{1} << (s & 63);
      ++distinct_first_;
      mark_changed(s);
    }
  }
  [[gnu::always_inline]] void uncount_first_literal(ClauseRef d) {
    const std::uint64_t s = first_slot(d);
    if (--first_counts_.data()[s] == 0) {
      first_bits_.data()[s >> 6] &= ~(std::uint64_t{1} << (s & 63));
      --distinct_first_;
      mark_changed(s);
    }
  }
  // Notes that the bit of slot s changed since the last recording: one bit per 64-bit word of
  // first_bits_, so a recording finds the changed words in ascending order without a sort.
  [[gnu::always_inline]] void mark_changed(std::uint64_t s) {
    const std::uint64_t w = s >> 6;
    changed_words_.data()[w >> 6] |= std::uint64_t{1} << (w & 63);
  }
  // The slot of clause d's first literal l among the literals -n..n: l + n.
  std::uint64_t first_slot(ClauseRef d) const {
    return static_cast<std::uint64_t>(static_cast<std::int32_t>(records_.data()[d + kHeader])) +
           num_variables_;
  }

  // ---- Restart (restart.cpp)
  void restart();
  Vec<Clause> take_working_list();

  // ---- The call
  const Challenge& challenge_;        // borrowed; read at set-up only
  const SearchOptions& options_;      // step limit, long-clause length (and the tests' observer)
  const std::uint64_t num_variables_; // n: the challenge's, the length of every per-variable list

  // ---- Randomness
  random::ChaCha12Generator generator_; // the only source of draws

  // ---- Assignment
  Vec<std::uint8_t> assignment_; // value of each variable, 0 or 1
  Vec<std::uint8_t> forced_;     // kForcedTrue/kForcedFalse: forced by any preprocessing so far

  // ---- The working list, as clause records
  Vec<Clause> working_;             // the list the state was built from, kept while it has long
                                    // clauses (their literals are read from it); else empty
  Vec<std::uint32_t> records_;      // clause records, one after the other, in clause order
  std::uint64_t clause_count_ = 0;  // clauses in records_
  std::uint64_t literal_count_ = 0; // literals of all clauses in records_

  // ---- Short clauses: occurrence lists
  Vec<std::uint32_t> occurrence_start_; // 2n + 1 offsets into occurrences_, by literal slot
  Vec<ClauseRef> occurrences_;          // each slot's clauses, in ascending clause order

  // ---- Long clauses (empty when every clause is short)
  Vec<LongClause> long_clauses_;        // in clause order
  Vec<LongClauseBody> long_bodies_;     // the same, their other part
  Vec<std::uint8_t> literal_values_;    // by literal l at l + n: 1 while l is true
  Vec<Vec<WatchEntry>> watches_;        // by literal: long clauses it watches
  Vec<Vec<std::uint64_t>> at_most_one_; // by literal: long clauses with at most one true literal
  Vec<std::uint32_t> critical_counts_;  // by variable: long clauses whose only true literal is its
  Vec<ClauseRef> long_removals_;        // one flip's long clauses leaving unsatisfied
  Vec<ClauseRef> long_additions_;       // one flip's long clauses joining unsatisfied

  // ---- Unsatisfied clauses
  Vec<ClauseRef> unsatisfied_;          // room for every clause; the first unsatisfied_count_ count
  std::uint64_t unsatisfied_count_ = 0; // its order decides which clause each step repairs

  // ---- One step's scratch
  Vec<std::uint32_t> candidates_; // room for the longest clause

  // ---- The next learned clause: the distinct first literals of the unsatisfied clauses
  Vec<std::uint32_t> first_counts_;  // by literal slot l + n: unsatisfied clauses beginning with l
  Vec<std::uint64_t> first_bits_;    // one bit per slot: is its count above 0
  std::uint64_t distinct_first_ = 0; // set bits: the next learned clause's length
  Vec<std::uint64_t> recorded_bits_; // first_bits_ as the last recording saw them
  Vec<std::uint64_t> changed_words_; // one bit per word of first_bits_ that changed since then
  bool recording_from_empty_ = true; // none since the state was built: the next one lists all
  std::uint64_t recorded_hash_ = 0;  // the set's hash of the last recorded clause
  Vec<std::int32_t> changed_;        // one recording's literals that joined or left
  hashing::LearnedClauses learned_{hashing::HashKeys{0, 0}}; // keyed at set-up

  // ---- Counters
  std::uint64_t step_count_ = 0;       // steps since set-up or the last restart
  std::uint64_t step_limit_ = 0;       // step_count_ at which the next restart comes
  std::uint64_t total_steps_ = 0;      // steps in all
  std::uint64_t restarts_ = 0;         // restarts in all
  std::uint64_t learned_recorded_ = 0; // recordings, duplicates included
};

} // namespace kel::velunder
