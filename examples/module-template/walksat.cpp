// walksat: a WalkSAT-style local search as a kel module.
//
// From a random assignment, each step takes a random unsatisfied clause and flips one of its
// variables: one whose flip breaks no satisfied clause if there is one; otherwise, with
// probability `noise`, a random one of the clause, else the one that breaks the fewest. A clause
// is broken by a flip when the flipped variable held its only true literal. The search has no
// limit of its own: it ends when no clause is unsatisfied, or when the host's fuel budget ends
// the process.
//
// Everything the module needs comes from the kit (kel/module.h): the challenge and solution
// types, the callable that delivers assignments, the hyperparameter map, error values, Vec (every
// allocation goes through the metered allocator) and the seeded generators (every random choice
// is drawn from the challenge's seed, so a call gives the same fuel, signature and assignment in
// every process). No preprocessing: repeated literals and tautologies are kept, and only make the
// break counts of their clauses less exact.
#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel/module.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace walksat {

using kel::Vec;
using kel::module::Challenge;
using kel::module::Hyperparameters;
using kel::module::Literal;
using kel::module::SaveSolution;
using kel::module::Solution;

struct Options {
  double noise = 0.5; // the probability of a random flip when every flip breaks a clause
};

// The text's keys: "noise", a number from 0 to 1. Anything else is refused with an error value.
kel_error* read_options(Hyperparameters map, Options& options) {
  if (map == nullptr) return nullptr;
  for (const kel::json::Entry& entry : *map) {
    if (entry.key.view() != "noise")
      return kel::module::make_error("unknown hyperparameter (walksat takes only \"noise\")");
    if (entry.value.kind() != kel::json::Value::Kind::number ||
        !(entry.value.as_number().value >= 0 && entry.value.as_number().value <= 1))
      return kel::module::make_error("\"noise\" must be a number from 0 to 1");
    options.noise = entry.value.as_number().value;
  }
  return nullptr;
}

class Search {
public:
  Search(const Challenge& challenge, const Options& options)
      : challenge_(challenge), options_(options),
        generator_(kel::random::chacha12_from_seed(challenge.seed.bytes)) {}

  // The literals' occurrence lists; an error value for a challenge this search cannot take.
  kel_error* build();
  // Searches until every clause is satisfied.
  void run();
  Vec<std::uint8_t> take_assignment() { return std::move(assignment_); }

private:
  // Literal l's slot in the per-literal lists: 2(|l| - 1), plus 1 when l is negative.
  static std::uint64_t slot(Literal l) {
    const std::int64_t v = l < 0 ? -static_cast<std::int64_t>(l) : l;
    return 2 * static_cast<std::uint64_t>(v - 1) + (l < 0 ? 1 : 0);
  }
  bool is_true(Literal l) const {
    const std::uint64_t v = static_cast<std::uint64_t>(l < 0 ? -static_cast<std::int64_t>(l) : l);
    return (assignment_[v - 1] != 0) == (l > 0);
  }
  // The clauses in which variable v's currently true literal occurs.
  std::uint64_t true_slot(std::uint64_t v) const { return 2 * v + (assignment_[v] != 0 ? 0 : 1); }
  std::uint32_t break_count(std::uint64_t v) const;
  void flip(std::uint64_t v);
  void mark_unsatisfied(std::uint32_t clause);
  void mark_satisfied(std::uint32_t clause);

  static constexpr std::uint32_t kNowhere = UINT32_MAX;

  const Challenge& challenge_;
  Options options_;
  kel::random::ChaCha12Generator generator_;
  Vec<std::uint8_t> assignment_;     // one byte per variable
  Vec<std::uint32_t> first_;         // per slot, its first entry in occurrences_; one more at end
  Vec<std::uint32_t> occurrences_;   // the clauses of each slot, slot after slot
  Vec<std::uint32_t> true_literals_; // per clause, how many of its literals are true
  Vec<std::uint32_t> unsatisfied_;   // the unsatisfied clauses, in no order
  Vec<std::uint32_t> place_;         // per clause, its place in unsatisfied_, or kNowhere
};

kel_error* Search::build() {
  const std::uint64_t n = challenge_.num_variables;
  const std::uint64_t m = challenge_.clauses.size();
  if (m >= kNowhere || n >= (std::uint64_t{1} << 31))
    return kel::module::make_error("walksat takes fewer than 2^31 variables and 2^32 clauses");
  // Count each slot's occurrences, then place them.
  first_ = Vec<std::uint32_t>::zeroed(2 * n + 1);
  std::uint64_t total = 0;
  for (std::uint64_t c = 0; c < m; ++c) {
    const auto& clause = challenge_.clauses[c];
    if (clause.empty())
      return kel::module::make_error("a clause is empty: no assignment satisfies it");
    for (Literal l : clause) {
      const std::int64_t v = l < 0 ? -static_cast<std::int64_t>(l) : l;
      if (v == 0 || static_cast<std::uint64_t>(v) > n)
        return kel::module::make_error("a literal is out of range");
      ++first_[slot(l) + 1];
      ++total;
    }
  }
  if (total >= kNowhere) return kel::module::make_error("walksat takes fewer than 2^32 literals");
  for (std::uint64_t s = 1; s <= 2 * n; ++s)
    first_[s] += first_[s - 1];
  occurrences_ = Vec<std::uint32_t>::zeroed(total);
  Vec<std::uint32_t> next = first_.clone();
  for (std::uint64_t c = 0; c < m; ++c)
    for (Literal l : challenge_.clauses[c])
      occurrences_[next[slot(l)]++] = static_cast<std::uint32_t>(c);

  // A fair coin for every variable, then the clauses it leaves unsatisfied.
  assignment_ = Vec<std::uint8_t>::zeroed(n);
  for (std::uint64_t v = 0; v < n; ++v)
    assignment_[v] = kel::random::draw_bool(generator_) ? 1 : 0;
  true_literals_ = Vec<std::uint32_t>::zeroed(m);
  place_ = Vec<std::uint32_t>::filled(m, kNowhere);
  for (std::uint64_t c = 0; c < m; ++c) {
    for (Literal l : challenge_.clauses[c])
      if (is_true(l)) ++true_literals_[c];
    if (true_literals_[c] == 0) mark_unsatisfied(static_cast<std::uint32_t>(c));
  }
  return nullptr;
}

std::uint32_t Search::break_count(std::uint64_t v) const {
  const std::uint64_t s = true_slot(v);
  std::uint32_t breaks = 0;
  for (std::uint32_t i = first_[s]; i < first_[s + 1]; ++i)
    if (true_literals_[occurrences_[i]] == 1) ++breaks;
  return breaks;
}

void Search::flip(std::uint64_t v) {
  const std::uint64_t was_true = true_slot(v);
  assignment_[v] ^= 1;
  const std::uint64_t now_true = true_slot(v);
  // Gains first, so that a clause holding both literals of v never looks unsatisfied.
  for (std::uint32_t i = first_[now_true]; i < first_[now_true + 1]; ++i)
    if (true_literals_[occurrences_[i]]++ == 0) mark_satisfied(occurrences_[i]);
  for (std::uint32_t i = first_[was_true]; i < first_[was_true + 1]; ++i)
    if (--true_literals_[occurrences_[i]] == 0) mark_unsatisfied(occurrences_[i]);
}

void Search::mark_unsatisfied(std::uint32_t clause) {
  place_[clause] = static_cast<std::uint32_t>(unsatisfied_.size());
  unsatisfied_.push(clause);
}

void Search::mark_satisfied(std::uint32_t clause) {
  const std::uint32_t at = place_[clause];
  const std::uint32_t last = unsatisfied_.pop();
  if (last != clause) {
    unsatisfied_[at] = last;
    place_[last] = at;
  }
  place_[clause] = kNowhere;
}

void Search::run() {
  while (!unsatisfied_.empty()) {
    const auto pick = kel::random::uniform_int_single(generator_, 0, unsatisfied_.size());
    const auto& clause = challenge_.clauses[unsatisfied_[pick]];
    std::uint64_t best = 0;
    std::uint32_t fewest = UINT32_MAX;
    for (Literal l : clause) {
      const std::uint64_t v = slot(l) / 2;
      const std::uint32_t breaks = break_count(v);
      if (breaks < fewest) {
        fewest = breaks;
        best = v;
      }
    }
    if (fewest > 0 && kel::random::draw_bernoulli(generator_, options_.noise)) {
      const auto any = kel::random::uniform_int_single(generator_, 0, clause.size());
      best = slot(clause[any]) / 2;
    }
    flip(best);
  }
}

kel_error* solve_challenge(const Challenge& challenge, SaveSolution save_solution,
                           Hyperparameters hyperparameters) {
  save_solution.deliver(Solution{Vec<std::uint8_t>::zeroed(challenge.num_variables)});
  Options options;
  if (kel_error* refused = read_options(hyperparameters, options)) return refused;
  Search search(challenge, options);
  if (kel_error* refused = search.build()) return refused;
  search.run();
  save_solution.deliver(Solution{search.take_assignment()});
  return nullptr;
}

void help() {
  std::fputs("walksat: WalkSAT-style local search; hyperparameters {\"noise\": 0 to 1, default "
             "0.5}.\n",
             stdout);
  std::fflush(stdout);
}

} // namespace walksat
