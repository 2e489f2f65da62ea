#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel-core/include/kel/core/failure.h"
#include "tests/algorithms/satisfiability/velunder/solver_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <unordered_map>

namespace kel::solver_test {
namespace {

using random::ChaCha12Generator;
using velunder::search;
using velunder::SearchOptions;
using velunder::SearchResult;
using Bools = std::vector<bool>;

bool coin(ChaCha12Generator& g) {
  return random::draw_bernoulli(g, 0.5);
}

// A literal of variable v (0-based) that is true, or false, under `a`.
int true_lit(const Bools& a, int v) {
  return a[v] ? v + 1 : -(v + 1);
}
int false_lit(const Bools& a, int v) {
  return -true_lit(a, v);
}

// The initial assignment of n free variables and the generator after it.
Bools drawn_assignment(std::uint64_t seed_word, int n, ChaCha12Generator* after = nullptr) {
  ChaCha12Generator g = random::chacha12_from_u64(seed_word);
  Bools a(n);
  for (int v = 0; v < n; ++v)
    a[v] = coin(g);
  if (after) *after = g;
  return a;
}

struct Recorded {
  std::vector<std::uint32_t> flips;
  std::vector<Bools> assignments;
  std::vector<std::vector<int>> learned;
  // Every clause a restart appended, in the search's order, with the steps run before it.
  std::vector<std::pair<std::size_t, std::vector<int>>> appended;
  std::uint64_t n;
  bool keep_assignments = true;
};

void record_step(void* context, std::uint32_t flipped, const std::uint8_t* assignment) {
  auto* r = static_cast<Recorded*>(context);
  r->flips.push_back(flipped);
  if (r->keep_assignments) r->assignments.emplace_back(assignment, assignment + r->n);
}

void record_learned(void* context, const std::int32_t* literals, std::size_t n) {
  static_cast<Recorded*>(context)->learned.emplace_back(literals, literals + n);
}

void record_appended(void* context, const std::int32_t* literals, std::size_t n) {
  auto* r = static_cast<Recorded*>(context);
  r->appended.emplace_back(r->flips.size(), std::vector<int>(literals, literals + n));
}

SearchResult run(const Challenge& c, std::uint64_t max_steps, Recorded* recorded = nullptr,
                 std::uint64_t long_clause_length = velunder::LONG_CLAUSE_LENGTH) {
  SearchOptions options;
  options.max_steps = max_steps;
  options.long_clause_length = long_clause_length;
  if (recorded) {
    recorded->n = c.num_variables;
    options.observer.after_step = record_step;
    options.observer.learned = record_learned;
    options.observer.appended = record_appended;
    options.observer.context = recorded;
  }
  return search(c, options);
}

// ---- A plain model of the search, written from the rules directly: nested lists, a hash map
// of positions, no flattening, every clause treated alike whatever its length. It makes its
// restarts itself; all it takes from the search is the order in which a restart appends the
// learned clauses (the set's own order, which the model does not assume).

constexpr std::uint8_t kForcedTrue = 1;
constexpr std::uint8_t kForcedFalse = 2;

struct Model {
  std::size_t n = 0;
  ClauseList working;
  Bools fixed_true, fixed_false, assignment;
  std::vector<std::uint8_t> forced; // per variable: 0 free, or the value a preprocessing forced
  std::vector<std::vector<std::size_t>> pos_occ, neg_occ;
  std::vector<std::uint64_t> true_counts;
  std::vector<std::size_t> unsat;
  std::unordered_map<std::size_t, std::size_t> unsat_position;
  ChaCha12Generator g;

  // Replaces `clauses` by its simplified form; true when a clause lost its last literal.
  static bool preprocess(ClauseList& clauses, std::size_t n, Bools& ft, Bools& ff) {
    ft.assign(n, false);
    ff.assign(n, false);
    ClauseList working = clauses, next;
    bool refuted = false;
    while (!working.empty()) {
      bool unchanged = true, conflict = false;
      for (const auto& c : working) {
        std::vector<int> kept;
        bool drop = false;
        for (std::size_t i = 0; i < c.size() && !drop; ++i) {
          const int l = c[i];
          const std::size_t v = std::abs(l) - 1;
          if (l == 0 || v >= n) throw Failure{"index"};
          const bool later_neg = std::find(c.begin() + i + 1, c.end(), -l) != c.end();
          const bool later_same = std::find(c.begin() + i + 1, c.end(), l) != c.end();
          if ((l > 0 && ft[v]) || (l < 0 && ff[v]) || later_neg) {
            drop = true;
          } else if (ft[v] || ff[v] || later_same) {
            unchanged = false;
          } else {
            kept.push_back(l);
          }
        }
        if (drop) {
          unchanged = false;
        } else if (kept.empty()) {
          conflict = refuted = true;
          break;
        } else if (kept.size() == 1) {
          (kept[0] > 0 ? ft : ff)[std::abs(kept[0]) - 1] = true;
          unchanged = false;
        } else {
          next.push_back(kept);
        }
      }
      if (unchanged) break;
      working = std::move(next);
      next.clear();
      if (conflict) break;
    }
    clauses = next;
    return refuted;
  }

  void add(std::size_t d) {
    unsat.push_back(d);
    unsat_position[d] = unsat.size() - 1;
  }
  void remove(std::size_t d) {
    const std::size_t p = unsat_position.at(d);
    unsat_position.erase(d);
    const std::size_t e = unsat.back();
    unsat.pop_back();
    if (p < unsat.size()) {
      unsat[p] = e;
      unsat_position[e] = p;
    }
  }

  void force(const Bools& ft, const Bools& ff) {
    for (std::size_t v = 0; v < n; ++v) {
      if (ft[v]) forced[v] = kForcedTrue;
      if (ff[v]) forced[v] = kForcedFalse;
    }
  }

  // Set-up; false when preprocessing left nothing.
  bool set_up(const Challenge& c) {
    n = c.num_variables;
    std::uint64_t seed_word = 0;
    for (int i = 7; i >= 0; --i)
      seed_word = seed_word << 8 | c.seed.bytes[i];
    g = random::chacha12_from_u64(seed_word);
    working = to_list(c.clauses);
    preprocess(working, n, fixed_true, fixed_false);
    if (working.empty()) return false;
    forced.assign(n, 0);
    force(fixed_true, fixed_false);
    assignment.resize(n);
    for (std::size_t v = 0; v < n; ++v)
      assignment[v] = fixed_true[v] ? true : fixed_false[v] ? false : coin(g);
    build_state();
    return true;
  }

  // The learned clauses go to the end of the list in the order given and every variable is
  // drawn anew; then the list is preprocessed again. When that refutes it, the learned clauses
  // are dropped and the list stays as it was. Every variable that any preprocessing forced
  // keeps its forced value over the draw.
  void restart(const ClauseList& appended) {
    ClauseList extended = working;
    extended.insert(extended.end(), appended.begin(), appended.end());
    for (std::size_t v = 0; v < n; ++v)
      assignment[v] = coin(g);
    Bools ft, ff;
    if (!preprocess(extended, n, ft, ff)) {
      working = std::move(extended);
      force(ft, ff);
    }
    for (std::size_t v = 0; v < n; ++v)
      if (forced[v]) assignment[v] = forced[v] == kForcedTrue;
    build_state();
  }

  void build_state() {
    unsat.clear();
    unsat_position.clear();
    pos_occ.assign(n, {});
    neg_occ.assign(n, {});
    true_counts.assign(working.size(), 0);
    for (std::size_t i = 0; i < working.size(); ++i) {
      for (int l : working[i]) {
        const std::size_t v = std::abs(l) - 1;
        if (l > 0) {
          pos_occ[v].push_back(i);
          true_counts[i] += assignment[v];
        } else {
          neg_occ[v].push_back(i);
          true_counts[i] += !assignment[v];
        }
      }
    }
    for (std::size_t i = 0; i < working.size(); ++i)
      if (true_counts[i] == 0) add(i);
  }

  std::vector<int> learned_clause() const {
    std::vector<int> learned;
    for (std::size_t r : unsat)
      learned.push_back(working[r].at(0));
    std::sort(learned.begin(), learned.end());
    learned.erase(std::unique(learned.begin(), learned.end()), learned.end());
    return learned;
  }

  std::size_t step() {
    const auto& c = working[unsat.at(0)];
    std::uint64_t minimum = working.size();
    std::vector<std::size_t> candidates;
    for (int l : c) {
      const std::size_t v = std::abs(l) - 1;
      std::uint64_t breaks = 0;
      for (std::size_t d : assignment[v] ? pos_occ[v] : neg_occ[v])
        breaks += true_counts[d] == 1;
      if (breaks < minimum) {
        minimum = breaks;
        candidates = {v};
      } else if (breaks == minimum) {
        candidates.push_back(v);
      }
    }
    std::size_t v;
    if (minimum == 0 && candidates.size() == 1) {
      v = candidates[0];
    } else if (minimum == 0) {
      v = candidates[random::uniform_int_single(g, 0, candidates.size())];
    } else if (coin(g)) {
      v = std::abs(c[random::uniform_int_single(g, 0, c.size())]) - 1;
    } else {
      v = candidates[random::uniform_int_single(g, 0, candidates.size())];
    }
    for (std::size_t d : neg_occ[v]) {
      if (assignment[v]) {
        if (++true_counts[d] == 1) remove(d);
      } else {
        if (true_counts[d] == 1) add(d);
        --true_counts[d];
      }
    }
    for (std::size_t d : pos_occ[v]) {
      if (assignment[v]) {
        if (true_counts[d] == 1) add(d);
        --true_counts[d];
      } else {
        if (++true_counts[d] == 1) remove(d);
      }
    }
    assignment[v] = !assignment[v];
    return v;
  }
};

// How a comparison runs the search.
struct Course {
  bool every_assignment = true; // compare the whole assignment after every step
  std::uint64_t max_steps = 0;  // 0: up to the first restart
  std::uint64_t long_clause_length = velunder::LONG_CLAUSE_LENGTH;
};

// What a comparison went through, summed over the comparisons it is passed to.
struct Followed {
  std::size_t restarts = 0;
  std::size_t appended = 0;      // learned clauses appended at restarts
  std::size_t long_appended = 0; // those of them with at least LONG_CLAUSE_LENGTH literals
};

// The fast search and the model agree flip for flip, assignment for assignment and learned
// clause for learned clause for the course's steps, and end in the same state. At each
// restart the search appends exactly the distinct clauses recorded since the last one.
void expect_same_course(const Challenge& c, const std::string& what, const Course& course = {},
                        Followed* followed = nullptr) {
  Model model;
  const bool searching = model.set_up(c);
  std::uint64_t limit = velunder::STEP_LIMIT_FACTOR * c.num_variables;
  const std::uint64_t max_steps = course.max_steps == 0 ? limit : course.max_steps;
  Recorded recorded;
  recorded.keep_assignments = course.every_assignment;
  SearchResult fast = run(c, max_steps, &recorded, course.long_clause_length);
  if (!searching) {
    EXPECT_TRUE(fast.solved_by_preprocessing) << what;
    EXPECT_EQ(to_bools(fast.assignment), model.fixed_true) << what;
    return;
  }
  std::size_t steps = 0, since_restart = 0, learned = 0, restarts = 0, next_appended = 0;
  std::set<std::vector<int>> learned_since_restart;
  while (!model.unsat.empty() && steps < max_steps) {
    const std::size_t v = model.step();
    ASSERT_LT(steps, recorded.flips.size()) << what;
    ASSERT_EQ(recorded.flips[steps], v) << what << " step " << steps;
    if (course.every_assignment)
      ASSERT_EQ(recorded.assignments[steps], model.assignment) << what << " step " << steps;
    ++steps;
    if (++since_restart % 100 == 0) {
      const std::vector<int> clause = model.learned_clause();
      ASSERT_LT(learned, recorded.learned.size()) << what;
      ASSERT_EQ(recorded.learned[learned++], clause) << what << " step " << steps;
      learned_since_restart.insert(clause);
    }
    if (model.unsat.empty()) break;
    if (since_restart >= limit) {
      ClauseList appended;
      for (; next_appended < recorded.appended.size() &&
             recorded.appended[next_appended].first == steps;
           ++next_appended)
        appended.push_back(recorded.appended[next_appended].second);
      ClauseList sorted = appended;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(sorted, ClauseList(learned_since_restart.begin(), learned_since_restart.end()))
          << what << " restart " << restarts << " after step " << steps;
      if (followed) {
        followed->appended += appended.size();
        for (const auto& a : appended)
          followed->long_appended += a.size() >= velunder::LONG_CLAUSE_LENGTH;
      }
      model.restart(appended);
      learned_since_restart.clear();
      ++restarts;
      limit = velunder::grown_step_limit(limit);
      since_restart = 0;
    }
  }
  if (followed) followed->restarts += restarts;
  EXPECT_EQ(recorded.learned.size(), learned) << what;
  EXPECT_EQ(recorded.appended.size(), next_appended) << what;
  EXPECT_EQ(fast.restarts, restarts) << what;
  EXPECT_EQ(recorded.flips.size(), steps) << what;
  EXPECT_EQ(fast.finished, model.unsat.empty()) << what;
  EXPECT_EQ(fast.working_clauses, model.working.size()) << what;
  EXPECT_EQ(to_bools(fast.assignment), model.assignment) << what;
  EXPECT_TRUE(same_stream_position(fast.generator, model.g)) << what;
}

// The long-clause threshold at its normal value and at 0, where every clause is long.
constexpr std::uint64_t kLongClauseLengths[] = {velunder::LONG_CLAUSE_LENGTH, 0};

std::string label(const char* what, int i, std::uint64_t long_clause_length) {
  return std::string(what) + " " + std::to_string(i) + " (long from " +
         std::to_string(long_clause_length) + " literals)";
}

// Clauses of 0 to 5 literals over n variables, repeats and opposite signs included.
ClauseList random_clauses(std::mt19937& rng, int n, int count, int max_len) {
  ClauseList out(count);
  for (auto& c : out) {
    c.resize(1 + rng() % max_len);
    for (int& l : c)
      l = static_cast<int>(1 + rng() % n) * (rng() % 2 ? 1 : -1);
  }
  return out;
}

Challenge generated(std::uint64_t n, std::uint32_t ratio, std::uint8_t seed_byte) {
  satisfiability::Seed seed;
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(seed_byte * 31 + i * 7);
  return Challenge::generate_instance(seed, satisfiability::Track{n, ratio});
}

TEST(SearchCourse, MatchesThePlainModelOnGeneratedInstances) {
  for (const std::uint64_t long_from : kLongClauseLengths) {
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t n = 10 + (i * 7) % 70;
      const std::uint32_t ratio = i % 2 ? 4200 : 3000 + (i * 13) % 2000;
      Challenge c = generated(n, ratio, static_cast<std::uint8_t>(i));
      expect_same_course(c, label("generated", i, long_from), {.long_clause_length = long_from});
    }
  }
}

// Larger instances reach few unsatisfied clauses, whose learned clauses are made by sorting.
TEST(SearchCourse, MatchesThePlainModelOnLargerInstances) {
  for (const std::uint64_t long_from : kLongClauseLengths) {
    for (int i = 0; i < 6; ++i) {
      Challenge c = generated(2000 + 500 * i, 3800 + 100 * i, static_cast<std::uint8_t>(100 + i));
      expect_same_course(c, label("larger", i, long_from),
                         {.every_assignment = false, .long_clause_length = long_from});
    }
  }
}

TEST(SearchCourse, MatchesThePlainModelOnMixedClauses) {
  for (const std::uint64_t long_from : kLongClauseLengths) {
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
      const int n = 3 + static_cast<int>(rng() % 20);
      Challenge c = make_challenge(n, random_clauses(rng, n, 1 + rng() % (4 * n), 5), rng());
      expect_same_course(c, label("mixed", i, long_from), {.long_clause_length = long_from});
    }
  }
}

// The model's own restarts (the learned clauses appended, its own draws and preprocessing,
// refuted learned clauses dropped) keep it in step with the search. Instances past the
// threshold and small mixed lists with units and repeats restart many times.
TEST(SearchCourse, MatchesThePlainModelThroughRestarts) {
  for (const std::uint64_t long_from : kLongClauseLengths) {
    std::mt19937 rng(5);
    Followed followed;
    for (int i = 0; i < 60; ++i) {
      Challenge c = i % 2 ? generated(10 + i % 30, 4600, static_cast<std::uint8_t>(i))
                          : make_challenge(4 + i % 7, random_clauses(rng, 4 + i % 7, 40, 3), rng());
      expect_same_course(c, label("restarting", i, long_from),
                         {.every_assignment = false,
                          .max_steps = 600 * c.num_variables,
                          .long_clause_length = long_from},
                         &followed);
    }
    EXPECT_GT(followed.restarts, 200u) << long_from;
  }
}

// Hundreds of variables past the threshold: tens of unsatisfied clauses at a time, so most
// learned clauses are long, and several restarts append them to the working list, where the
// later search steps meet them in their clauses and in break counts.
TEST(SearchCourse, MatchesThePlainModelThroughRestartsWithLongLearnedClauses) {
  for (const std::uint64_t long_from : kLongClauseLengths) {
    Followed followed;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t n = 200 + 60 * i;
      Challenge c = generated(n, 4300 + 100 * i, static_cast<std::uint8_t>(40 + i));
      // Through the fourth restart and a few learned clauses on.
      std::uint64_t steps = 0, limit = velunder::STEP_LIMIT_FACTOR * n;
      for (int r = 0; r < 4; ++r, limit = velunder::grown_step_limit(limit))
        steps += limit;
      expect_same_course(c, label("long learned", i, long_from),
                         {.max_steps = steps + 500, .long_clause_length = long_from}, &followed);
    }
    EXPECT_GE(followed.restarts, 12u) << long_from;
    EXPECT_GT(followed.long_appended, followed.appended / 2) << long_from;
  }
}

// One search through more than thirty restarts, far past the threshold: by its end the working
// list holds thousands of learned clauses, all of them long, whose watches have moved many times
// over, at both thresholds.
TEST(SearchCourse, MatchesThePlainModelThroughThirtyRestarts) {
  const std::uint64_t n = 300;
  std::uint64_t steps = 0, limit = velunder::STEP_LIMIT_FACTOR * n;
  for (int r = 0; r < 31; ++r, limit = velunder::grown_step_limit(limit))
    steps += limit;
  for (const std::uint64_t long_from : kLongClauseLengths) {
    Followed followed;
    Challenge c = generated(n, 5000, 12);
    expect_same_course(
        c, label("thirty restarts", 0, long_from),
        {.every_assignment = false, .max_steps = steps + 500, .long_clause_length = long_from},
        &followed);
    EXPECT_GE(followed.restarts, 31u) << long_from;
    EXPECT_GT(followed.long_appended, followed.appended / 2) << long_from;
  }
}

// ---- The step's choice and its draws, on formulas built around the initial assignment.

TEST(SearchStep, SingleFreeBreakerIsFlippedWithoutADraw) {
  ChaCha12Generator after_setup;
  const Bools a = drawn_assignment(5, 3, &after_setup);
  // Clause 0 is false; variable 1 alone keeps clause 1 true; variable 2 breaks nothing.
  Challenge c =
      make_challenge(3, {{false_lit(a, 0), false_lit(a, 1)}, {true_lit(a, 0), false_lit(a, 2)}}, 5);
  SearchResult r = run(c, 10);
  EXPECT_EQ(r.steps, 1u);
  EXPECT_TRUE(r.satisfied());
  Bools expected = a;
  expected[1] = !expected[1];
  EXPECT_EQ(to_bools(r.assignment), expected);
  EXPECT_TRUE(same_stream_position(r.generator, after_setup));
}

TEST(SearchStep, TiedFreeCandidatesTakeOneIndexInLiteralOrder) {
  for (std::uint64_t seed = 0; seed < 12; ++seed) {
    ChaCha12Generator g;
    const Bools a = drawn_assignment(seed, 3, &g);
    Challenge c = make_challenge(3, {{false_lit(a, 2), false_lit(a, 0), false_lit(a, 1)}}, seed);
    const int order[3] = {2, 0, 1};
    const int v = order[random::uniform_int_single(g, 0, 3)];
    SearchResult r = run(c, 10);
    Bools expected = a;
    expected[v] = !expected[v];
    EXPECT_EQ(r.steps, 1u);
    EXPECT_EQ(to_bools(r.assignment), expected) << "seed " << seed;
    EXPECT_TRUE(same_stream_position(r.generator, g)) << "seed " << seed;
  }
}

// Every variable breaks something: a coin, then an index over the clause (walk) or over the
// tied candidates, which here differ (variable 2 breaks two clauses, variables 0 and 1 one).
TEST(SearchStep, BreakingEverywhereTakesACoinThenAnIndex) {
  int walks = 0, greedy = 0;
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    ChaCha12Generator g;
    const Bools a = drawn_assignment(seed, 5, &g);
    const int f3 = false_lit(a, 3), f4 = false_lit(a, 4);
    Challenge c = make_challenge(5,
                                 {{false_lit(a, 0), false_lit(a, 1), false_lit(a, 2)},
                                  {true_lit(a, 0), f3},
                                  {true_lit(a, 1), f3},
                                  {true_lit(a, 2), f3},
                                  {true_lit(a, 2), f4}},
                                 seed);
    int v;
    if (coin(g)) {
      ++walks;
      v = static_cast<int>(random::uniform_int_single(g, 0, 3));
    } else {
      ++greedy;
      v = static_cast<int>(random::uniform_int_single(g, 0, 2));
    }
    Recorded rec;
    run(c, 1, &rec);
    ASSERT_EQ(rec.flips.size(), 1u);
    EXPECT_EQ(rec.flips[0], static_cast<std::uint32_t>(v)) << "seed " << seed;
    SearchResult r = run(c, 1);
    EXPECT_TRUE(same_stream_position(r.generator, g)) << "seed " << seed;
  }
  EXPECT_GT(walks, 5);
  EXPECT_GT(greedy, 5);
}

// ---- Set-up.

TEST(SetUp, UnitClausesOnlyDeliverTheForcedAssignmentWithoutDraws) {
  Challenge c = make_challenge(4, {{2}, {-1}, {4, 4}, {2, 3}}, 99);
  SearchResult r = run(c, 1000);
  EXPECT_TRUE(r.solved_by_preprocessing);
  EXPECT_TRUE(r.satisfied());
  EXPECT_EQ(to_bools(r.assignment), (Bools{0, 1, 0, 1}));
  EXPECT_TRUE(same_stream_position(r.generator, random::chacha12_from_u64(99)));
  EXPECT_EQ(r.steps, 0u);
}

// What set-up's preprocessing decides, as the result reports it: a refuted list ends the call
// "finished" with nothing left unsatisfied, but the challenge is not satisfied.
TEST(SetUp, PreprocessingOutcomesInTheResult) {
  struct Case {
    const char* what;
    std::uint64_t n;
    ClauseList clauses;
    bool solved_by_preprocessing, setup_conflict, satisfied;
  };
  const Case cases[] = {
      {"units only", 3, {{3}, {-1}, {2, -3}}, true, false, true},
      {"refuted after changes", 2, {{1}, {-1, 2}, {-2}}, true, true, false},
      // An empty input clause before any change: the clauses before it are searched.
      {"empty clause first", 4, {{1, 2}, {}, {3, 4}}, false, true, false},
      {"nothing forced", 2, {{1, 2}, {-1, 2}}, false, false, true},
  };
  for (const Case& k : cases) {
    SearchResult r = run(make_challenge(k.n, k.clauses, 7), 1000);
    EXPECT_TRUE(r.finished) << k.what;
    EXPECT_EQ(r.solved_by_preprocessing, k.solved_by_preprocessing) << k.what;
    EXPECT_EQ(r.setup_conflict, k.setup_conflict) << k.what;
    EXPECT_EQ(r.satisfied(), k.satisfied) << k.what;
  }
}

TEST(SetUp, ForcedVariablesTakeNoDraw) {
  Challenge c = make_challenge(3, {{2}, {1, 3}, {-1, -3}}, 17);
  const Bools drawn = drawn_assignment(17, 2);
  SearchResult r = run(c, 0);
  EXPECT_EQ(to_bools(r.assignment), (Bools{drawn[0], true, drawn[1]}));
  ChaCha12Generator after;
  drawn_assignment(17, 2, &after);
  EXPECT_TRUE(same_stream_position(r.generator, after));
}

TEST(SetUp, SatisfiedByTheInitialAssignmentMeansNoSteps) {
  ChaCha12Generator after;
  const Bools a = drawn_assignment(3, 4, &after);
  Challenge c =
      make_challenge(4, {{true_lit(a, 0), false_lit(a, 1)}, {false_lit(a, 2), true_lit(a, 3)}}, 3);
  SearchResult r = run(c, 100);
  EXPECT_TRUE(r.satisfied());
  EXPECT_EQ(r.steps, 0u);
  EXPECT_EQ(to_bools(r.assignment), a);
  EXPECT_TRUE(same_stream_position(r.generator, after));
}

TEST(SetUp, DrawsInVariableOrderAndUsesOnlySeedBytesZeroToSeven) {
  Challenge c = make_challenge(3, {{1, 2}, {-1, 3}}, 0xABCDEF, 0);
  Challenge other = make_challenge(3, {{1, 2}, {-1, 3}}, 0xABCDEF, 0x5A);
  EXPECT_EQ(to_bools(run(c, 0).assignment), drawn_assignment(0xABCDEF, 3));
  for (std::uint8_t b : {0, 1, 7, 200}) {
    Challenge x = generated(30, 4200, b);
    Challenge y = generated(30, 4200, b);
    for (int i = 8; i < 32; ++i)
      y.seed.bytes[i] ^= 0xFF;
    Recorded rx, ry;
    run(x, 500, &rx);
    run(y, 500, &ry);
    EXPECT_EQ(rx.flips, ry.flips);
  }
  EXPECT_EQ(to_bools(run(other, 0).assignment), drawn_assignment(0xABCDEF, 3));
}

TEST(SetUp, LiteralOutOfRangeFailsBeforeAnyDraw) {
  EXPECT_THROW(run(make_challenge(3, {{1, 2}, {4, 1}}), 10), Failure);
  EXPECT_THROW(run(make_challenge(3, {{0, 1}}), 10), Failure);
  EXPECT_THROW(run(make_challenge(0, {{1}}), 10), Failure);
}

// ---- The loop: learned clauses, restart limits, termination.

TEST(Loop, StepLimitsGrowByFivePercentRoundedUp) {
  const std::pair<std::uint64_t, std::uint64_t> table[] = {{70, 74},
                                                           {74, 78},
                                                           {78, 82},
                                                           {82, 87},
                                                           {3500, 3675},
                                                           {3675, 3859},
                                                           {3859, 4052},
                                                           {1, 2},
                                                           {0, 0},
                                                           {UINT64_MAX / 2, 9684540638697515008ull},
                                                           {UINT64_MAX, UINT64_MAX}};
  for (auto [from, to] : table)
    EXPECT_EQ(velunder::grown_step_limit(from), to) << from;
}

// Two variables and all four two-literal clauses: never satisfiable, restarts at 70, 74, 78,
// 82, 87 steps after the previous one. The learned unit clauses make a restart's
// preprocessing refute the list; those restarts must go on with the clauses as they were.
TEST(Loop, RestartsFollowTheGrowingLimitAndSurviveRefutedLearnedClauses) {
  Challenge c = make_challenge(2, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}, 4);
  const std::pair<std::uint64_t, std::uint64_t> steps_restarts[] = {
      {69, 0}, {70, 1}, {143, 1}, {144, 2}, {222, 3}, {304, 4}, {390, 4}, {391, 5}};
  for (auto [steps, restarts] : steps_restarts) {
    SearchResult r = run(c, steps);
    EXPECT_EQ(r.steps, steps);
    EXPECT_EQ(r.restarts, restarts) << steps;
    EXPECT_FALSE(r.finished);
  }
  SearchResult longer = run(c, 20000);
  EXPECT_FALSE(longer.finished);
  EXPECT_EQ(longer.working_clauses, 4u);
  EXPECT_GT(longer.learned_recorded, 0u);
}

TEST(Loop, SolvedWithinNinetyNineStepsLearnsNothing) {
  int seen = 0;
  for (int i = 0; i < 50; ++i) {
    Challenge c = generated(60, 3000, static_cast<std::uint8_t>(i));
    SearchResult r = run(c, UINT64_MAX);
    ASSERT_TRUE(r.satisfied());
    if (r.steps < 100) {
      ++seen;
      EXPECT_EQ(r.learned_recorded, 0u);
      EXPECT_EQ(r.restarts, 0u);
    }
  }
  EXPECT_GT(seen, 0);
}

// This instance and seed reach a satisfying assignment exactly at the first step limit
// (35 * 4 = 140 steps): the search ends there, with no restart to throw the solution away.
TEST(Loop, SolvedAtTheStepLimitEndsWithoutARestart) {
  const ClauseList clauses = {{1, 3},   {2, 3},   {-3, 4}, {-4, -2}, {-2, -1, 3}, {-1, -3},
                              {1, 4},   {2, 4},   {-3, 4}, {-2, 1},  {3, -4},     {-4, -2},
                              {-3, -2}, {-3, -1}, {2, -1}, {4, 2},   {2, 4}};
  Challenge c = make_challenge(4, clauses, 28346);
  SearchResult r = run(c, UINT64_MAX);
  EXPECT_TRUE(r.satisfied());
  EXPECT_EQ(r.steps, 140u);
  EXPECT_EQ(r.restarts, 0u);
  EXPECT_EQ(r.learned_recorded, 1u);
  EXPECT_TRUE(satisfiability::satisfies(c.record(), r.assignment));
}

// ---- Soundness: whenever the search ends, the assignment satisfies the challenge.

bool brute_force_satisfiable(const Challenge& c) {
  const int n = static_cast<int>(c.num_variables);
  for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
    std::vector<std::uint8_t> a(n);
    for (int v = 0; v < n; ++v)
      a[v] = bits >> v & 1;
    if (satisfiability::satisfies(c.record(), a)) return true;
  }
  return false;
}

TEST(Soundness, EveryEndedSearchSatisfiesTheChallenge) {
  std::mt19937 rng(2024);
  int satisfiable = 0, found = 0, with_restarts = 0;
  std::uint64_t restarts = 0;
  for (int i = 0; i < 3000; ++i) {
    // Mostly two- to four-literal clauses, with some units, repeats and tautologies, around
    // the density where instances turn unsatisfiable: those search through many restarts.
    const int n = 2 + static_cast<int>(rng() % 9);
    ClauseList clauses = random_clauses(rng, n, 1 + rng() % (6 * n), 3);
    for (auto& cl : clauses)
      if (cl.size() == 1 && rng() % 10 != 0) cl.push_back(static_cast<int>(1 + rng() % n));
    Challenge c = make_challenge(n, clauses, rng());
    SearchResult r = run(c, 4000);
    restarts += r.restarts;
    with_restarts += r.restarts > 0;
    const bool sat = brute_force_satisfiable(c);
    satisfiable += sat;
    if (r.setup_conflict) {
      EXPECT_FALSE(sat) << "case " << i;
      continue;
    }
    if (r.satisfied()) {
      ++found;
      ASSERT_TRUE(satisfiability::satisfies(c.record(), r.assignment)) << "case " << i;
      if (r.restarts == 0) EXPECT_EQ(r.learned_recorded, r.steps / 100);
    }
  }
  EXPECT_GT(satisfiable, 600);
  EXPECT_GT(found, satisfiable * 9 / 10);
  EXPECT_GT(with_restarts, 100);
  EXPECT_GT(restarts, 1000u);
}

TEST(Soundness, GeneratedInstancesNearTheThreshold) {
  int found = 0;
  for (int i = 0; i < 400; ++i) {
    Challenge c = generated(20 + i % 41, 4100 + (i % 4) * 100, static_cast<std::uint8_t>(i));
    SearchResult r = run(c, 20000);
    if (r.satisfied()) {
      ++found;
      ASSERT_TRUE(satisfiability::satisfies(c.record(), r.assignment)) << "case " << i;
    }
  }
  EXPECT_GT(found, 100);
}

// A unique solution s behind a trap: pairs of clauses make every variable's literal under s
// equal to its neighbours', so the greedy choice drifts to whichever side holds the majority,
// and one three-literal clause rules out the all-false side. Starts with a false majority
// rarely escape before the step limit, so these instances are mostly solved after restarts,
// often by learned unit clauses whose forced values the assignment must keep.
ClauseList trap_instance(std::mt19937& rng, int n) {
  std::vector<int> truth(n);
  for (int v = 0; v < n; ++v)
    truth[v] = rng() % 2 ? v + 1 : -(v + 1);
  std::vector<int> order(n);
  for (int v = 0; v < n; ++v)
    order[v] = v;
  std::shuffle(order.begin(), order.end(), rng);
  ClauseList clauses;
  for (int i = 0; i < n; ++i) {
    const int a = truth[order[i]], b = truth[order[(i + 1) % n]];
    clauses.push_back({a, -b});
    clauses.push_back({-a, b});
  }
  for (int extra = 0; extra < 3 * n; ++extra) {
    const int a = truth[rng() % n], b = truth[rng() % n];
    if (std::abs(a) != std::abs(b)) clauses.push_back({-a, b});
  }
  clauses.push_back({truth[order[0]], truth[order[n / 3]], truth[order[2 * n / 3]]});
  std::shuffle(clauses.begin(), clauses.end(), rng);
  return clauses;
}

TEST(Soundness, TrapInstancesSolvedThroughRestartsAndLearnedUnits) {
  std::mt19937 rng(99);
  int found = 0, after_restart = 0;
  for (int i = 0; i < 1500; ++i) {
    const int n = 8 + static_cast<int>(rng() % 13);
    const ClauseList clauses = trap_instance(rng, n);
    Challenge c = make_challenge(n, clauses, rng());
    SearchResult r = run(c, 30000);
    if (!r.satisfied()) continue;
    ++found;
    after_restart += r.restarts > 0;
    ASSERT_TRUE(satisfiability::satisfies(c.record(), r.assignment)) << "case " << i;
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(after_restart, 200);
}

} // namespace
} // namespace kel::solver_test
