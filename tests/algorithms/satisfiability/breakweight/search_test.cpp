/*
 * Holds the search to a slow model that must make the same flips, in the same order, from the same
 * random draws. Random instances go through both; the flip list, assignment, outcome flags, try
 * count and final generator state are then compared, so a change to the order of draws or of the
 * unsatisfied list shows up even when both still find a solution. Further tests run the search
 * alone on instances built to be satisfiable, on small edge cases and on literals outside the
 * variable range.
 */
#include "kel-algorithms/src/satisfiability/breakweight/search.h"
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel-core/include/kel/core/failure.h"
#include "tests/algorithms/satisfiability/velunder/solver_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kel::solver_test {
namespace {

using breakweight::SearchOptions;
using breakweight::SearchResult;
using breakweight::Settings;
using random::Xoshiro256ppGenerator;
using Bools = std::vector<bool>;

// Equal state words mean equal draws from here on, so this also catches a surplus or missing draw
// after the last flip.
bool same_state(const Xoshiro256ppGenerator& a, const Xoshiro256ppGenerator& b) {
  return std::equal(std::begin(a.s), std::end(a.s), std::begin(b.s));
}

std::uint64_t seed_word_of(const Challenge& c) {
  std::uint64_t word = 0;
  // Reads the first eight seed bytes with byte 0 as the lowest: bytes 1, 2, 0, ... give 0x0201.
  // The model must start its generator from the same word as the search, or every draw differs.
  for (int i = 7; i >= 0; --i)
    word = word << 8 | c.seed.bytes[i];
  return word;
}

// ---- A plain model of the search, written from its description: break counts and clause
// status computed from scratch on every flip by scanning every clause, the unsatisfied list kept
// by the same rule (a clause leaves by taking the last one into its place, joins at the end;
// after a flip first the clauses made true, then those made false, each in clause order). It
// shares with the search the preprocessing and the weight table, each tested on its own.

struct ModelRun {
  std::vector<std::uint32_t> flips;
  // Stays empty when the clauses are refuted; the comparison expects the same of the search.
  Bools assignment;
  bool satisfied = false;
  bool refuted = false;
  bool solved_by_preprocessing = false;
  // Stays 0 when preprocessing decides the instance, since the first try is counted only on
  // entering the main loop.
  std::uint64_t tries = 0;
  Xoshiro256ppGenerator generator;
};

ModelRun model_search(const Challenge& c, const Settings& settings, std::uint64_t max_total) {
  ModelRun run;
  const std::size_t n = c.num_variables;
  Xoshiro256ppGenerator g = random::xoshiro_from_u64(seed_word_of(c));
  Vec<Clause> simplified;
  const velunder::PreprocessResult pre =
      velunder::preprocess_clauses_from(c.clauses, simplified, n);
  const ClauseList working = to_list(simplified);
  // A conflict refutes the instance, and no clauses left means the fixed variables already solve
  // it. Either way the generator is returned exactly as seeded, because nothing has been drawn
  // yet.
  if (pre.conflict || working.empty()) {
    run.refuted = pre.conflict;
    run.solved_by_preprocessing = run.satisfied = !pre.conflict;
    if (!pre.conflict) run.assignment = to_bools(pre.fixed_true);
    run.generator = g;
    return run;
  }

  std::size_t longest = 0;
  // One counter per literal, the positive one first: 3 counts at index 4 and -3 at index 5.
  std::vector<std::uint32_t> occurrences(2 * n);
  for (const auto& clause : working) {
    longest = std::max(longest, clause.size());
    for (int l : clause)
      ++occurrences[2 * (std::abs(l) - 1) + (l < 0)];
  }
  // Flipping a variable can break only clauses that hold its true literal, so no break count
  // exceeds the largest occurrence count, and weights, with most + 1 entries, is never indexed
  // past its end.
  const std::uint32_t most = *std::max_element(occurrences.begin(), occurrences.end());
  const Vec<std::uint64_t> weights = breakweight::break_weights(
      breakweight::chosen_distribution(settings, longest), most, longest);

  Bools a(n);
  const auto is_true = [&](int l) { return a[std::abs(l) - 1] == (l > 0); };
  const auto satisfied = [&](std::size_t ci) {
    return std::any_of(working[ci].begin(), working[ci].end(), is_true);
  };
  // Clauses that the true literal of v alone satisfies.
  const auto break_of = [&](std::size_t v) {
    // The literal of v that is true now. A clause holding it breaks on a flip of v only if it has
    // no other true literal, hence the count of exactly 1 below.
    const int l = a[v] ? static_cast<int>(v + 1) : -static_cast<int>(v + 1);
    std::uint64_t count = 0;
    for (const auto& clause : working) {
      if (std::find(clause.begin(), clause.end(), l) == clause.end()) continue;
      if (std::count_if(clause.begin(), clause.end(), is_true) == 1) ++count;
    }
    return count;
  };

  std::uint64_t total = 0;
  std::vector<std::size_t> unsat;
  for (;;) {
    ++run.tries;
    // Each try starts from a new assignment. Fixed variables take their value without a draw, so
    // the generator advances only for the free ones, in variable order; drawing for all of them
    // would shift every later choice.
    for (std::size_t v = 0; v < n; ++v)
      a[v] = pre.fixed_true[v] ? true : pre.fixed_false[v] ? false : random::draw_bernoulli(g, 0.5);
    unsat.clear();
    for (std::size_t ci = 0; ci < working.size(); ++ci)
      if (!satisfied(ci)) unsat.push_back(ci);
    std::uint64_t try_flips = 0;
    // max_total bounds the flips of all tries together, while settings.max_flips bounds a single
    // try.
    while (!unsat.empty() && total < max_total && try_flips < settings.max_flips) {
      // The first of two draws per flip: this one picks the clause by its position in unsat, the
      // second picks the literal. Both the draw order and the order of unsat therefore decide the
      // result.
      const auto& clause = working[unsat[random::uniform_int_single(g, 0, unsat.size())]];
      std::vector<std::uint64_t> running;
      std::uint64_t sum = 0;
      for (int l : clause) {
        sum += weights[break_of(std::abs(l) - 1)];
        running.push_back(sum);
      }
      const std::uint64_t r = random::uniform_int_single(g, 0, sum);
      // Picks the first literal whose running sum exceeds r. Weights 4, 1, 1 give sums 4, 5, 6: r
      // from 0 to 3 picks the first literal, 4 the second and 5 the third. An upper_bound is
      // needed because r = 4 must already pass the first.
      const std::size_t j = std::upper_bound(running.begin(), running.end(), r) - running.begin();
      const std::size_t v = std::abs(clause[j]) - 1;

      // Taken before the flip, as afterwards a newly satisfied clause looks the same as one that
      // was satisfied all along and is not in unsat.
      std::vector<bool> before(working.size());
      for (std::size_t ci = 0; ci < working.size(); ++ci)
        before[ci] = satisfied(ci);
      a[v] = !a[v];
      const int made_true = a[v] ? static_cast<int>(v + 1) : -static_cast<int>(v + 1);
      for (std::size_t ci = 0; ci < working.size(); ++ci) {
        const auto& k = working[ci];
        if (before[ci] || std::find(k.begin(), k.end(), made_true) == k.end()) continue;
        const std::size_t p = std::find(unsat.begin(), unsat.end(), ci) - unsat.begin();
        unsat[p] = unsat.back();
        unsat.pop_back();
      }
      for (std::size_t ci = 0; ci < working.size(); ++ci) {
        const auto& k = working[ci];
        // No look at before is needed: -made_true was true until this flip, so a clause holding it
        // was satisfied and cannot be in unsat yet.
        if (std::find(k.begin(), k.end(), -made_true) != k.end() && !satisfied(ci))
          unsat.push_back(ci);
      }
      run.flips.push_back(static_cast<std::uint32_t>(v));
      ++total;
      ++try_flips;
    }
    // Reached with clauses left and budget remaining, this means the try used up max_flips, and
    // another starts. That needs max_flips of at least 1; with 0, total would never grow.
    if (unsat.empty() || total >= max_total) break;
  }
  run.satisfied = unsat.empty();
  run.assignment = a;
  run.generator = g;
  return run;
}

// ---- The search, with every flip recorded.

struct Recorded {
  std::vector<std::uint32_t> flips;
};

// The context is the Recorded that run() was given, so it must outlive the search.
void record_flip(void* context, std::uint32_t flipped, const std::uint8_t*) {
  static_cast<Recorded*>(context)->flips.push_back(flipped);
}

SearchResult run(const Challenge& c, const Settings& settings, std::uint64_t max_total,
                 Recorded* recorded = nullptr) {
  SearchOptions options;
  options.settings = settings;
  options.max_total_flips = max_total;
  if (recorded) {
    options.observer.after_flip = record_flip;
    options.observer.context = recorded;
  }
  return breakweight::search(c, options);
}

// A random clause list over variables 1..used of n, with clauses of mixed lengths (mostly three
// literals, now and then units, long clauses, repeated literals and tautologies), now and then an
// empty clause.
Challenge random_challenge(std::mt19937_64& rng) {
  const std::uint64_t n = 1 + rng() % 40;
  // Keeping used at or below n often leaves variables that no clause names, which still need a
  // value in the assignment.
  const std::uint64_t used = 1 + rng() % n;
  const std::uint64_t m = rng() % (8 * used + 1);
  ClauseList clauses;
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t kind = rng() % 100;
    // Out of 100, 70 clauses get 3 literals, 2 get one, 18 get 2 to 7 and 10 get 8 to 37. The long
    // ones move the longest clause, and with it the distribution, between instances.
    std::size_t len = kind < 70 ? 3 : kind < 72 ? 1 : kind < 90 ? 2 + rng() % 6 : 8 + rng() % 30;
    if (rng() % 2000 == 0) len = 0;
    std::vector<int> clause;
    for (std::size_t j = 0; j < len; ++j) {
      if (!clause.empty() && rng() % 20 == 0) {
        const int earlier = clause[rng() % clause.size()];
        clause.push_back(rng() % 2 ? earlier : -earlier); // repeated, or a tautology
      } else {
        const int v = static_cast<int>(1 + rng() % used);
        clause.push_back(rng() % 2 ? v : -v);
      }
    }
    clauses.push_back(clause);
  }
  return make_challenge(n, clauses, rng());
}

Settings random_settings(std::mt19937_64& rng) {
  Settings s;
  if (rng() % 4 == 0) {
    s.has_cb = true;
    // Runs from 0.5 to 5.45 in steps of 0.05. Below 1 the exponential form favours high break
    // counts, so that direction is covered too.
    s.cb = 0.5 + static_cast<double>(rng() % 100) / 20;
  } else if (rng() % 6 == 0) {
    // Every break count above 0 takes the least weight, 1: the sum of a clause's weights is then
    // its number of such variables, and every value of the draw below it decides the choice.
    s.has_cb = true;
    s.cb = 1e6;
  }
  if (rng() % 4 == 0) {
    s.has_eps = true;
    s.eps = 0.1 + static_cast<double>(rng() % 20) / 10;
  }
  // Short tries of 1 to 30 flips force restarts; the 1 + keeps the limit from being 0.
  if (rng() % 2 == 0) s.max_flips = 1 + rng() % 30;
  return s;
}

TEST(Search, AgreesWithThePlainModelFlipForFlip) {
  // A fixed seed, reduced with % and not with the standard distributions, whose results differ
  // between libraries, gives the same instances everywhere.
  std::mt19937_64 rng(20120617);
  int searched = 0, solved = 0, with_tries = 0;
  for (int i = 0; i < 2000; ++i) {
    const Challenge c = random_challenge(rng);
    const Settings settings = random_settings(rng);
    const std::uint64_t max_total = 1 + rng() % 600;
    const ModelRun model = model_search(c, settings, max_total);
    Recorded recorded;
    const SearchResult r = run(c, settings, max_total, &recorded);
    SCOPED_TRACE(::testing::Message() << "instance " << i);
    // Fatal, unlike the checks below: once the flips differ, the other figures say little.
    ASSERT_EQ(recorded.flips, model.flips);
    EXPECT_EQ(to_bools(r.assignment), model.assignment);
    EXPECT_EQ(r.satisfied, model.satisfied);
    EXPECT_EQ(r.refuted, model.refuted);
    EXPECT_EQ(r.solved_by_preprocessing, model.solved_by_preprocessing);
    EXPECT_EQ(r.flips, model.flips.size());
    EXPECT_EQ(r.tries, model.tries);
    EXPECT_TRUE(same_state(r.generator, model.generator));
    if (r.satisfied) EXPECT_TRUE(satisfies(c, to_bools(r.assignment)));
    searched += !model.flips.empty();
    solved += r.satisfied && !model.flips.empty();
    with_tries += model.tries > 1;
  }
  // The instances exercise what they are meant to: searches that succeed, and ones that run
  // through several tries.
  EXPECT_GT(solved, 300);
  // The difference counts searches that flipped at least once and still ran out of budget.
  EXPECT_GT(searched - solved, 80);
  EXPECT_GT(with_tries, 60);
}

// Random clauses of `k` literals over n variables, each satisfied by a hidden assignment.
Challenge planted_challenge(std::uint64_t n, std::size_t k, std::uint64_t m, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bools hidden(n);
  for (std::uint64_t v = 0; v < n; ++v)
    hidden[v] = rng() % 2;
  ClauseList clauses;
  while (clauses.size() < m) {
    std::vector<int> clause;
    bool satisfied = false;
    while (clause.size() < k) {
      const int v = static_cast<int>(1 + rng() % n);
      // Redraws a variable already in the clause, so each clause has k distinct ones. This ends
      // only if n is at least k.
      if (std::find_if(clause.begin(), clause.end(), [&](int l) { return std::abs(l) == v; }) !=
          clause.end())
        continue;
      const bool positive = rng() % 2;
      satisfied |= positive == hidden[v - 1];
      clause.push_back(positive ? v : -v);
    }
    // Drops clauses the hidden assignment leaves false, about one in eight for k = 3, so that
    // assignment satisfies whatever is kept.
    if (satisfied) clauses.push_back(clause);
  }
  return make_challenge(n, clauses, seed);
}

TEST(Search, SolvesPlantedInstancesWithEachFormOfTheDistribution) {
  const struct {
    std::uint64_t n;
    std::size_t k;
    std::uint64_t m;
    breakweight::Form form;
  } cases[] = {
      {300, 3, 1260, breakweight::Form::polynomial},
      {200, 4, 1900, breakweight::Form::exponential},
      {150, 5, 3000, breakweight::Form::exponential},
      {80, 7, 6400, breakweight::Form::exponential},
  };
  for (const auto& k : cases) {
    const Challenge c = planted_challenge(k.n, k.k, k.m, k.n * 31 + k.k);
    const SearchResult r = run(c, Settings{}, 20000000);
    EXPECT_EQ(r.distribution.form, k.form) << k.k;
    EXPECT_EQ(r.longest_clause, k.k);
    ASSERT_TRUE(r.satisfied) << k.k << "-SAT, " << r.flips << " flips";
    EXPECT_TRUE(satisfies(c, to_bools(r.assignment))) << k.k;
  }
}

TEST(Search, EdgeCases) {
  // With 5000 literals the top weight falls to 2^50, since 5000 * 2^51 would pass 2^63.
  std::vector<int> wide;
  for (int v = 1; v <= 5000; ++v)
    wide.push_back(v % 3 ? v : -v);
  const struct {
    const char* label;
    std::uint64_t n;
    ClauseList clauses;
    bool satisfied;
    bool refuted;
    bool by_preprocessing;
  } cases[] = {
      {"nothing at all", 0, {}, true, false, true},
      {"units only", 3, {{3}, {-1}}, true, false, true},
      {"refuted by units", 2, {{1}, {-1, 2}, {-2}}, false, true, false},
      {"an empty clause", 3, {{1, 2}, {}, {-1, 3}}, false, true, false},
      {"repeated literals", 3, {{1, 1, -2, -2}, {2, 2, 3}, {-3, -3, -1}}, true, false, false},
      {"one clause of 5000 literals",
       5000,
       {wide, {1, 2}, {-1, -2}, {4999, -5000}},
       true,
       false,
       false},
      {"variables no clause names", 1000, {{1, 2}, {-1, 2}, {1, -2}}, true, false, false},
  };
  for (const auto& k : cases) {
    const Challenge c = make_challenge(k.n, k.clauses, 77);
    const SearchResult r = run(c, Settings{}, 1000000);
    EXPECT_EQ(r.satisfied, k.satisfied) << k.label;
    EXPECT_EQ(r.refuted, k.refuted) << k.label;
    EXPECT_EQ(r.solved_by_preprocessing, k.by_preprocessing) << k.label;
    if (k.satisfied) {
      ASSERT_EQ(r.assignment.size(), k.n) << k.label;
      EXPECT_TRUE(satisfies(c, to_bools(r.assignment))) << k.label;
    }
    if (k.refuted || k.by_preprocessing) // decided without a draw
      EXPECT_TRUE(same_state(r.generator, random::xoshiro_from_u64(77))) << k.label;
  }
}

TEST(Search, LiteralOutOfRangeIsAnIndexFailure) {
  // With 2 variables, 3 is past the end, and 0 names no variable because numbering starts at 1.
  for (const std::vector<int>& clause : ClauseList{{1, 3}, {1, 0}})
    EXPECT_THROW(run(make_challenge(2, {clause}), Settings{}, 10), Failure);
}

} // namespace
} // namespace kel::solver_test
