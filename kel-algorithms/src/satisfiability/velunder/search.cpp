#include "kel-algorithms/src/satisfiability/velunder/search.h"

#include "kel-algorithms/src/hashing/clause_set.h"
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel/core/failure.h"

#include <cstring>

namespace kel::velunder {

using random::ChaCha12Generator;
using satisfiability::Challenge;

std::uint64_t grown_step_limit(std::uint64_t limit) {
  const double grown = __builtin_ceil(static_cast<double>(limit) * STEP_LIMIT_GROWTH);
  if (!(grown < 18446744073709551616.0)) return UINT64_MAX;
  return static_cast<std::uint64_t>(grown);
}

namespace {

// A forced variable's value in `forced`: 0 free, else one of these.
constexpr std::uint8_t kForcedTrue = 1;
constexpr std::uint8_t kForcedFalse = 2;

// Clause records: the working list flattened into one array of 32-bit words, a clause at word
// offset o as [true count, position in unsatisfied, literal count, literals...]. Clauses are
// addressed by their record offset, which grows with the clause index, so every order by
// offset is the order by clause index.
constexpr std::uint32_t kCount = 0;
constexpr std::uint32_t kPosition = 1;
constexpr std::uint32_t kLength = 2;
constexpr std::uint32_t kHeader = 3;
constexpr std::uint32_t kNotListed = UINT32_MAX;

inline std::uint32_t variable_of(std::int32_t l) {
  return static_cast<std::uint32_t>(l < 0 ? -static_cast<std::int64_t>(l) : l) - 1;
}

// Occurrence list slot of a variable's polarity: 2v for its positive literal, 2v + 1 for its
// negative one.
inline std::uint32_t positive_slot(std::uint32_t v) {
  return 2 * v;
}

inline bool coin(ChaCha12Generator& g) {
  return random::draw_bernoulli(g, 0.5);
}

class Search {
public:
  Search(const Challenge& challenge, const SearchOptions& options)
      : challenge_(challenge), options_(options), n_(challenge.num_variables) {}

  SearchResult run();

private:
  void build_state(Vec<Clause>&& working);
  Vec<Clause> working_list() const;
  void release_state();
  void step();
  void flip(std::uint32_t v);
  void record_learned_clause();
  void restart();

  // A clause joining or leaving the unsatisfied list also moves the count of its first
  // literal, which sits in the same record a few words on.
  void add_unsatisfied(std::uint32_t d) {
    words_[d + kPosition] = unsatisfied_len_;
    unsatisfied_[unsatisfied_len_++] = d;
    count_first_literal(d);
  }
  void count_first_literal(std::uint32_t d) {
    const std::uint64_t s = first_slot(d);
    if (first_counts_at_[s]++ == 0) {
      first_bits_at_[s >> 6] |= std::uint64_t{1} << (s & 63);
      ++distinct_first_;
    }
  }
  void uncount_first_literal(std::uint32_t d) {
    const std::uint64_t s = first_slot(d);
    if (--first_counts_at_[s] == 0) {
      first_bits_at_[s >> 6] &= ~(std::uint64_t{1} << (s & 63));
      --distinct_first_;
    }
  }
  // The slot of clause d's first literal l among the literals -n..n: l + n. build_state has
  // checked every literal against n.
  std::uint64_t first_slot(std::uint32_t d) const {
    return static_cast<std::uint64_t>(static_cast<std::int32_t>(words_[d + kHeader])) + n_;
  }
  void remove_unsatisfied(std::uint32_t d) {
    const std::uint32_t p = words_[d + kPosition];
    if (__builtin_expect(p == kNotListed, 0)) fail("clause missing from the unsatisfied list");
    if (__builtin_expect(unsatisfied_len_ == 0, 0)) fail("remove from an empty unsatisfied list");
    words_[d + kPosition] = kNotListed;
    uncount_first_literal(d);
    const std::uint32_t e = unsatisfied_[--unsatisfied_len_];
    if (p < unsatisfied_len_) {
      unsatisfied_[p] = e;
      words_[e + kPosition] = p;
    }
  }

  const Challenge& challenge_;
  const SearchOptions& options_;
  const std::uint64_t n_;

  ChaCha12Generator generator_;
  Vec<std::uint8_t> forced_;
  Vec<std::uint8_t> assignment_;
  hashing::ClauseSet* learned_ = nullptr;

  // The search state, built from the working list and assignment_ at set-up and at every
  // restart. The records are the only copy of the working list kept during the search.
  Vec<std::uint32_t> records_;    // clause records
  Vec<std::uint32_t> occ_start_;  // 2n + 1 offsets into occ_
  Vec<std::uint32_t> occ_;        // record offsets, each list in ascending clause order
  Vec<std::uint32_t> unsat_vec_;  // room for every clause
  Vec<std::uint32_t> candidates_; // room for the longest clause
  Vec<std::int32_t> scratch_;     // room for the longest learned clause so far
  // For each literal l in -n..n, at l + n: how many unsatisfied clauses begin with l, and one
  // bit per literal telling whether that count is above 0. distinct_first_ is the number of
  // set bits, the length of the next learned clause.
  Vec<std::uint32_t> first_counts_;
  Vec<std::uint64_t> first_bits_;
  std::uint64_t distinct_first_ = 0;
  std::uint32_t* first_counts_at_ = nullptr;
  std::uint64_t* first_bits_at_ = nullptr;
  std::uint32_t* words_ = nullptr;
  std::uint32_t* unsatisfied_ = nullptr;
  std::uint32_t unsatisfied_len_ = 0;
  std::uint64_t clause_count_ = 0;

  std::uint64_t step_count_ = 0;
  std::uint64_t step_limit_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t restarts_ = 0;
  std::uint64_t learned_recorded_ = 0;
};

SearchResult Search::run() {
  SearchResult result;
  std::uint64_t seed_word = 0;
  for (int i = 7; i >= 0; --i)
    seed_word = (seed_word << 8) | challenge_.seed.bytes[i];
  generator_ = random::chacha12_from_u64(seed_word);

  Vec<Clause> working;
  {
    PreprocessResult pre = preprocess_clauses_from(challenge_.clauses, working, n_);
    result.setup_conflict = pre.conflict;
    if (working.empty()) {
      result.assignment = static_cast<Vec<std::uint8_t>&&>(pre.fixed_true);
      result.all_satisfied = true;
      result.solved_by_preprocessing = true;
      result.generator = generator_;
      return result;
    }
    forced_ = Vec<std::uint8_t>::zeroed(n_);
    for (std::uint64_t v = 0; v < n_; ++v) {
      forced_.data()[v] = pre.fixed_true.data()[v]    ? kForcedTrue
                          : pre.fixed_false.data()[v] ? kForcedFalse
                                                      : 0;
    }
  }
  hashing::ClauseSet learned;
  learned_ = &learned;

  assignment_ = Vec<std::uint8_t>::zeroed(n_);
  for (std::uint64_t v = 0; v < n_; ++v) {
    const std::uint8_t f = forced_.data()[v];
    assignment_.data()[v] = f == kForcedTrue ? 1 : f == kForcedFalse ? 0 : coin(generator_);
  }
  step_limit_ = n_ > UINT64_MAX / STEP_LIMIT_FACTOR ? UINT64_MAX : STEP_LIMIT_FACTOR * n_;
  step_count_ = 0;
  build_state(static_cast<Vec<Clause>&&>(working));

  const std::uint64_t max_steps = options_.max_steps;
  while (unsatisfied_len_ != 0 && steps_ < max_steps) {
    step();
    ++step_count_;
    ++steps_;
    if (step_count_ % LEARN_INTERVAL == 0) record_learned_clause();
    if (unsatisfied_len_ == 0) break;
    if (step_count_ >= step_limit_) restart();
  }

  result.all_satisfied = unsatisfied_len_ == 0;
  result.steps = steps_;
  result.restarts = restarts_;
  result.learned_recorded = learned_recorded_;
  result.working_clauses = clause_count_;
  result.generator = generator_;
  release_state();
  result.assignment = static_cast<Vec<std::uint8_t>&&>(assignment_);
  learned_ = nullptr;
  return result;
}

void Search::release_state() {
  records_ = Vec<std::uint32_t>();
  occ_start_ = Vec<std::uint32_t>();
  occ_ = Vec<std::uint32_t>();
  unsat_vec_ = Vec<std::uint32_t>();
  first_counts_ = Vec<std::uint32_t>();
  first_bits_ = Vec<std::uint64_t>();
  distinct_first_ = 0;
  first_counts_at_ = nullptr;
  first_bits_at_ = nullptr;
  scratch_ = Vec<std::int32_t>();
  words_ = nullptr;
  unsatisfied_ = nullptr;
  unsatisfied_len_ = 0;
}

// Builds the search state from `working` and assignment_, releasing `working` as soon as the
// records hold its clauses: the occurrence lists are filled from the records.
void Search::build_state(Vec<Clause>&& working) {
  const std::uint64_t m = working.size();
  if (m >= (std::uint64_t{1} << 32)) fail("more clauses than 32-bit clause indices address");
  std::uint64_t literal_total = 0;
  std::uint64_t longest = 0;
  for (const Clause& c : working) {
    // Preprocessing leaves no empty clause; the unsatisfied list counts every first literal.
    if (c.empty()) fail("first literal of an empty clause");
    literal_total += c.size();
    if (c.size() > longest) longest = c.size();
  }
  const std::uint64_t word_total = m * kHeader + literal_total;
  if (word_total >= kNotListed) fail("working clauses too large for 32-bit record offsets");
  if (n_ > (std::uint64_t{1} << 62)) fail("capacity overflow");
  clause_count_ = m;

  // Each slot's occurrences are counted one entry on, at start[slot + 1].
  records_ = Vec<std::uint32_t>::with_capacity(word_total);
  occ_start_ = Vec<std::uint32_t>::zeroed(2 * n_ + 1);
  std::uint32_t* start = occ_start_.data();
  const std::uint8_t* assignment = assignment_.data();
  for (const Clause& c : working) {
    std::uint32_t true_count = 0;
    for (const std::int32_t l : c) {
      const std::uint32_t v = variable_of(l);
      check_index(v, n_);
      true_count += l > 0 ? assignment[v] : 1 - assignment[v];
      ++start[positive_slot(v) + (l < 0) + 1];
    }
    const std::uint32_t header[kHeader] = {true_count, kNotListed,
                                           static_cast<std::uint32_t>(c.size())};
    records_.extend_from(header, kHeader);
    records_.extend_from(reinterpret_cast<const std::uint32_t*>(c.data()), c.size());
  }
  working = Vec<Clause>();
  words_ = records_.data();

  // Prefix sums turn the counts into each slot's start. Filling the clauses in record order
  // moves every start to the next slot's start and leaves each list in ascending clause order;
  // shifting the starts back one entry restores them.
  for (std::uint64_t s = 1; s <= 2 * n_; ++s)
    start[s] += start[s - 1];
  occ_ = Vec<std::uint32_t>::zeroed(literal_total);
  std::uint32_t* occ = occ_.data();
  for (std::uint64_t o = 0; o < word_total; o += kHeader + words_[o + kLength]) {
    const std::int32_t* lits = reinterpret_cast<const std::int32_t*>(words_ + o + kHeader);
    for (std::uint32_t j = 0, len = words_[o + kLength]; j < len; ++j) {
      const std::int32_t l = lits[j];
      occ[start[positive_slot(variable_of(l)) + (l < 0)]++] = static_cast<std::uint32_t>(o);
    }
  }
  std::memmove(start + 1, start, 2 * n_ * sizeof(std::uint32_t));
  start[0] = 0;

  unsat_vec_ = Vec<std::uint32_t>::zeroed(m);
  first_counts_ = Vec<std::uint32_t>::zeroed(2 * n_ + 1);
  first_bits_ = Vec<std::uint64_t>::zeroed((2 * n_ + 1 + 63) / 64);
  distinct_first_ = 0;
  first_counts_at_ = first_counts_.data();
  first_bits_at_ = first_bits_.data();
  unsatisfied_ = unsat_vec_.data();
  unsatisfied_len_ = 0;
  for (std::uint64_t o = 0; o < word_total; o += kHeader + words_[o + kLength])
    if (words_[o + kCount] == 0) add_unsatisfied(static_cast<std::uint32_t>(o));

  if (candidates_.capacity() < longest) candidates_ = Vec<std::uint32_t>::with_capacity(longest);
}

// The working list as the records hold it: its clauses in order, each of exactly its literals.
Vec<Clause> Search::working_list() const {
  Vec<Clause> list = Vec<Clause>::with_capacity(clause_count_);
  const std::uint64_t word_total = records_.size();
  for (std::uint64_t o = 0; o < word_total; o += kHeader + words_[o + kLength]) {
    const std::int32_t* lits = reinterpret_cast<const std::int32_t*>(words_ + o + kHeader);
    list.push(Clause::from(lits, words_[o + kLength]));
  }
  return list;
}

void Search::step() {
  std::uint32_t* const words = words_;
  const std::uint32_t* const start = occ_start_.data();
  const std::uint32_t* const occ = occ_.data();
  const std::uint8_t* const assignment = assignment_.data();
  std::uint32_t* const candidates = candidates_.data();

  const std::uint32_t c = unsatisfied_[0];
  const std::uint32_t len = words[c + kLength];
  const std::int32_t* lits = reinterpret_cast<const std::int32_t*>(words + c + kHeader);

  std::uint64_t minimum = clause_count_;
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < len; ++j) {
    const std::uint32_t v = variable_of(lits[j]);
    // The polarity that is true for v now: its positive literal when v is true.
    const std::uint32_t slot = positive_slot(v) + (assignment[v] ^ 1);
    std::uint64_t breaks = 0;
    for (std::uint32_t p = start[slot], e = start[slot + 1]; p < e; ++p) {
      if (words[occ[p] + kCount] == 1 && ++breaks > minimum) break;
    }
    if (breaks < minimum) {
      minimum = breaks;
      candidates[0] = v;
      k = 1;
    } else if (breaks == minimum) {
      candidates[k++] = v;
    }
  }

  std::uint32_t chosen;
  if (minimum == 0) {
    chosen = k == 1 ? candidates[0] : candidates[random::uniform_int_single(generator_, 0, k)];
  } else if (coin(generator_)) {
    chosen = variable_of(lits[random::uniform_int_single(generator_, 0, len)]);
  } else {
    chosen = candidates[random::uniform_int_single(generator_, 0, k)];
  }
  flip(chosen);
}

void Search::flip(std::uint32_t v) {
  std::uint32_t* const words = words_;
  const std::uint32_t* const start = occ_start_.data();
  const std::uint32_t* const occ = occ_.data();
  std::uint8_t* const assignment = assignment_.data();
  const std::uint32_t positive = positive_slot(v);
  const std::uint32_t* neg = occ + start[positive + 1];
  const std::uint32_t* neg_end = occ + start[positive + 2];
  const std::uint32_t* pos = occ + start[positive];
  const std::uint32_t* pos_end = neg;
  if (assignment[v]) {
    for (; neg != neg_end; ++neg)
      if (++words[*neg + kCount] == 1) remove_unsatisfied(*neg);
    for (; pos != pos_end; ++pos) {
      if (words[*pos + kCount] == 1) add_unsatisfied(*pos);
      --words[*pos + kCount];
    }
  } else {
    for (; neg != neg_end; ++neg) {
      if (words[*neg + kCount] == 1) add_unsatisfied(*neg);
      --words[*neg + kCount];
    }
    for (; pos != pos_end; ++pos)
      if (++words[*pos + kCount] == 1) remove_unsatisfied(*pos);
  }
  assignment[v] ^= 1;
  if (options_.observer.after_step)
    options_.observer.after_step(options_.observer.context, v, assignment);
}

// The learned clause is the first literals of the unsatisfied clauses, sorted, without
// repeats: the set bits of first_bits_, read out in ascending order.
void Search::record_learned_clause() {
  const std::uint64_t k = distinct_first_;
  if (scratch_.capacity() < k) {
    scratch_ = Vec<std::int32_t>();
    scratch_ = Vec<std::int32_t>::with_capacity(k);
  }
  std::int32_t* const out = scratch_.data();
  const std::uint64_t* const bits = first_bits_.data();
  const std::uint64_t words = first_bits_.size();
  const std::int64_t n = static_cast<std::int64_t>(n_);
  std::size_t written = 0;
  for (std::uint64_t w = 0; w < words; ++w) {
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      const std::int64_t slot = static_cast<std::int64_t>(w * 64) + __builtin_ctzll(word);
      out[written++] = static_cast<std::int32_t>(slot - n);
    }
  }
  learned_->insert(out, written);
  ++learned_recorded_;
  if (options_.observer.learned) options_.observer.learned(options_.observer.context, out, written);
}

void Search::restart() {
  // The working list, then this restart's learned clauses; the clauses before them are the
  // list to fall back on. The search state is rebuilt below; releasing it first keeps the
  // peak down.
  Vec<Clause> working = working_list();
  release_state();
  const std::size_t kept = working.size();
  working.reserve_exact(learned_->size());
  learned_->for_each([&](Clause&& c) {
    if (options_.observer.appended)
      options_.observer.appended(options_.observer.context, c.data(), c.size());
    working.push(static_cast<Clause&&>(c));
  });
  learned_->clear();

  std::uint8_t* assignment = assignment_.data();
  for (std::uint64_t v = 0; v < n_; ++v)
    assignment[v] = coin(generator_);

  {
    Vec<Clause> simplified;
    PreprocessResult pre = preprocess_clauses_from(working, simplified, n_);
    if (pre.conflict) {
      // The learned clauses contradict the rest: drop them and go on as before.
      working.truncate(kept);
    } else {
      working = static_cast<Vec<Clause>&&>(simplified);
      std::uint8_t* forced = forced_.data();
      const std::uint8_t* t = pre.fixed_true.data();
      const std::uint8_t* f = pre.fixed_false.data();
      for (std::uint64_t v = 0; v < n_; ++v) {
        if (t[v]) forced[v] = kForcedTrue;
        if (f[v]) forced[v] = kForcedFalse;
      }
    }
  }
  // Forcings accumulate: every variable that any preprocessing forced keeps its value.
  const std::uint8_t* forced = forced_.data();
  for (std::uint64_t v = 0; v < n_; ++v)
    if (forced[v]) assignment[v] = forced[v] == kForcedTrue;

  step_limit_ = grown_step_limit(step_limit_);
  step_count_ = 0;
  ++restarts_;
  if (options_.observer.restarted)
    options_.observer.restarted(options_.observer.context, working.data(), working.size(),
                                assignment_.data());
  build_state(static_cast<Vec<Clause>&&>(working));
}

} // namespace

SearchResult search(const Challenge& challenge, const SearchOptions& options) {
  Search s(challenge, options);
  return s.run();
}

} // namespace kel::velunder
