#include "host/lib/host_allocator.h"
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel-core/include/kel/core/failure.h"
#include "runtime/include/kel/runtime/counters.h"
#include "tests/algorithms/satisfiability/velunder/solver_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace kel::solver_test {
namespace {

using satisfiability::Literal;
using velunder::preprocess_clauses;
using velunder::preprocess_clauses_from;
using Bools = std::vector<bool>;

struct PreprocessCase {
  const char* name;
  std::uint64_t num_variables;
  ClauseList input;
  ClauseList output;
  Bools fixed_true;
  Bools fixed_false;
  bool conflict;
};

void PrintTo(const PreprocessCase& c, std::ostream* os) {
  *os << c.name;
}

class PreprocessTable : public ::testing::TestWithParam<PreprocessCase> {};

TEST_P(PreprocessTable, SimplifiesToTheFixpoint) {
  const PreprocessCase& c = GetParam();
  Vec<Clause> clauses = make_clauses(c.input);
  velunder::PreprocessResult r = preprocess_clauses(clauses, c.num_variables);
  EXPECT_EQ(to_list(clauses), c.output);
  EXPECT_EQ(to_bools(r.fixed_true), c.fixed_true);
  EXPECT_EQ(to_bools(r.fixed_false), c.fixed_false);
  EXPECT_EQ(r.conflict, c.conflict);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PreprocessTable,
    ::testing::Values(
        PreprocessCase{"empty_input", 3, {}, {}, {0, 0, 0}, {0, 0, 0}, false},
        PreprocessCase{"three_passes", 3, {{1, 2}, {-1}, {1, 3}}, {}, {0, 1, 1}, {1, 0, 0}, false},
        PreprocessCase{"tautology_dropped", 2, {{1, -1, 2}}, {}, {0, 0}, {0, 0}, false},
        PreprocessCase{
            "tautology_found_after_a_repeat", 3, {{2, 2, 3, -2}}, {}, {0, 0, 0}, {0, 0, 0}, false},
        PreprocessCase{"last_occurrence_kept", 2, {{2, 1, 2}}, {{1, 2}}, {0, 0}, {0, 0}, false},
        PreprocessCase{
            "last_occurrences_in_order", 3, {{3, -2, 3}}, {{-2, 3}}, {0, 0, 0}, {0, 0, 0}, false},
        PreprocessCase{"repeat_becomes_unit", 1, {{1, 1}}, {}, {1}, {0}, false},
        PreprocessCase{"conflict_after_changes", 2, {{1}, {-1, 2}, {-2}}, {}, {1, 1}, {0, 0}, true},
        PreprocessCase{"empty_clause_before_any_change",
                       4,
                       {{1, 2}, {}, {3, 4}},
                       {{1, 2}},
                       {0, 0, 0, 0},
                       {0, 0, 0, 0},
                       true},
        PreprocessCase{"empty_clause_after_a_change_empties_the_list",
                       4,
                       {{1, 1}, {}, {3, 4}},
                       {},
                       {1, 0, 0, 0},
                       {0, 0, 0, 0},
                       true},
        PreprocessCase{"satisfied_by_its_last_literal_only",
                       4,
                       {{4}, {1, -2, 3, 4}, {1, 2}},
                       {{1, 2}},
                       {0, 0, 0, 1},
                       {0, 0, 0, 0},
                       false},
        PreprocessCase{"later_clauses_of_a_pass_see_new_fixings",
                       3,
                       {{-3}, {3, 1}, {-1, 2, 3}},
                       {},
                       {1, 1, 0},
                       {0, 0, 1},
                       false},
        // The rules meet a clause's positions in order, so a clause that they drop before its
        // out-of-range literal does not fail.
        PreprocessCase{
            "tautology_before_an_out_of_range_literal", 2, {{1, -1, 0}}, {}, {0, 0}, {0, 0}, false},
        PreprocessCase{"tautology_across_an_out_of_range_literal",
                       2,
                       {{2, 1, 9, -2}},
                       {},
                       {0, 0},
                       {0, 0},
                       false},
        PreprocessCase{"satisfied_before_an_out_of_range_literal",
                       2,
                       {{2}, {1, 2, -3}},
                       {},
                       {0, 1},
                       {0, 0},
                       false},
        PreprocessCase{"order_of_clauses_kept",
                       5,
                       {{5, 4}, {-1, 2}, {3, -5}, {1, -2}},
                       {{5, 4}, {-1, 2}, {3, -5}, {1, -2}},
                       {0, 0, 0, 0, 0},
                       {0, 0, 0, 0, 0},
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Preprocess, LiteralOutOfRangeFails) {
  struct Bad {
    std::uint64_t n;
    ClauseList clauses;
  };
  // The rules meet a clause's positions in order: a satisfied clause is still checked first,
  // a literal 0 fails before the tautology after it, and a repeat or a false literal goes on to
  // the out-of-range literal after it.
  const Bad cases[] = {
      {4, {{1, 2}, {0}}},          {4, {{1, 5}}},     {0, {{1}}},           {4, {{1, -5, 2}}},
      {3, {{1}, {-1, 2}, {7, 1}}}, {2, {{0, 1, -1}}}, {3, {{2, 9, 2, -1}}}, {3, {{-1}, {1, 0, 2}}}};
  for (const Bad& b : cases) {
    Vec<Clause> clauses = make_clauses(b.clauses);
    EXPECT_THROW(preprocess_clauses(clauses, b.n), Failure);
  }
}

TEST(Preprocess, OutputIsItsOwnFixpoint) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + static_cast<int>(rng() % 8);
    ClauseList input(rng() % 12);
    for (auto& c : input) {
      c.resize(1 + rng() % 4);
      for (int& l : c)
        l = static_cast<int>(1 + rng() % n) * (rng() % 2 ? 1 : -1);
    }
    Vec<Clause> clauses = make_clauses(input);
    velunder::PreprocessResult first = preprocess_clauses(clauses, n);
    const ClauseList once = to_list(clauses);
    if (first.conflict) continue;
    for (const auto& c : once) {
      ASSERT_GE(c.size(), 2u);
      for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_FALSE(first.fixed_true[std::abs(c[i]) - 1] || first.fixed_false[std::abs(c[i]) - 1]);
        for (std::size_t j = i + 1; j < c.size(); ++j)
          EXPECT_NE(std::abs(c[i]), std::abs(c[j]));
      }
    }
    velunder::PreprocessResult second = preprocess_clauses(clauses, n);
    EXPECT_EQ(to_list(clauses), once);
    EXPECT_EQ(to_bools(second.fixed_true), Bools(n, false));
    EXPECT_EQ(to_bools(second.fixed_false), Bools(n, false));
    EXPECT_FALSE(second.conflict);
  }
}

TEST(Preprocess, FromABorrowedListLeavesItAlone) {
  const ClauseList input = {{1, 2}, {-1}, {1, 3}, {2, 4, 2}};
  Vec<Clause> borrowed = make_clauses(input);
  Vec<Clause> out = make_clauses({{9, 9}});
  velunder::PreprocessResult r = preprocess_clauses_from(borrowed, out, 4);
  EXPECT_EQ(to_list(borrowed), input);
  EXPECT_EQ(to_list(out), (ClauseList{}));
  EXPECT_EQ(to_bools(r.fixed_true), (Bools{0, 1, 1, 0}));
}

// The host sees the allocations through the counters: exact copies, one next list per pass
// sized by the working list, one kept-literal list per non-empty clause, nothing grown.
TEST(Preprocess, AllocationPattern) {
  struct Expected {
    ClauseList input;
    std::uint64_t n;
    std::int64_t requests;
    std::int64_t total_bytes;
    std::int64_t peak_above_start;
  };
  const Expected cases[] = {
      // fixed 3+3; copy 72 + 8+4+8; next 72; kept 8, 4, 8; next 24; kept 8.
      {{{1, 2}, {-1}, {1, 3}}, 3, 12, 6 + 92 + 72 + 20 + 24 + 8, 178},
      // fixed 4+4; copy 72 + 8+8 (no block for the empty clause); next 72; kept 8; then the
      // conflict ends the call before the third clause is looked at.
      {{{1, 2}, {}, {3, 4}}, 4, 7, 8 + 88 + 72 + 8, 168},
  };
  for (const Expected& e : cases) {
    const std::int64_t before_input = __curr_memory_usage;
    Vec<Clause> clauses = make_clauses(e.input);
    const std::int64_t start = __curr_memory_usage;
    __total_memory_usage = 0;
    __max_memory_usage = start;
    host::reset_allocator_tally();
    {
      velunder::PreprocessResult r = preprocess_clauses(clauses, e.n);
      EXPECT_EQ(host::allocator_tally().requests, e.requests);
      EXPECT_EQ(__total_memory_usage, e.total_bytes);
      EXPECT_EQ(__max_memory_usage - start, e.peak_above_start);
    }
    clauses = Vec<Clause>();
    EXPECT_EQ(__curr_memory_usage, before_input); // nothing left behind
  }
}

// The rules as written, with a scan of the rest of the clause for each literal, over std types.
// Besides the result it lists the allocator calls that the documented allocation pattern
// implies for the same input: blocks of exact sizes, released elements first, then their list.
struct ModelRun {
  ClauseList output;
  std::vector<std::uint8_t> fixed_true;
  std::vector<std::uint8_t> fixed_false;
  bool conflict = false;
  std::optional<std::uint64_t> failed_index; // variable index of the literal that failed
  std::vector<host::AllocatorEvent> events;
};

ModelRun model_preprocess(const ClauseList& input, std::uint64_t n) {
  using Event = host::AllocatorEvent;
  struct Held {
    std::vector<int> literals;
    std::size_t capacity;
  };
  ModelRun run;
  auto allocate = [&](std::size_t bytes, Event::Kind kind = Event::allocate) {
    if (bytes != 0) run.events.push_back({kind, bytes});
  };
  auto release = [&](std::size_t bytes) {
    if (bytes != 0) run.events.push_back({Event::release, bytes});
  };
  auto release_list = [&](const std::vector<Held>& list, std::size_t capacity) {
    for (const Held& c : list)
      release(c.capacity * sizeof(Literal));
    release(capacity * sizeof(Clause));
  };

  std::vector<std::uint8_t> fixed_true(n), fixed_false(n);
  allocate(n, Event::allocate_zeroed);
  allocate(n, Event::allocate_zeroed);
  std::vector<Held> working;
  std::size_t working_capacity = input.size();
  allocate(working_capacity * sizeof(Clause));
  for (const auto& c : input) {
    allocate(c.size() * sizeof(Literal));
    working.push_back({c, c.size()});
  }
  std::vector<Held> next;
  std::size_t next_capacity = working.size();
  allocate(next_capacity * sizeof(Clause));

  for (;;) {
    if (working.empty()) break;
    bool unchanged = true;
    bool conflict = false;
    for (const Held& held : working) {
      const std::vector<int>& c = held.literals;
      const std::size_t len = c.size();
      allocate(len * sizeof(Literal));
      std::vector<int> kept;
      bool dropped = false;
      for (std::size_t i = 0; i < len; ++i) {
        const std::int64_t l = c[i];
        const std::uint64_t v = static_cast<std::uint64_t>(l < 0 ? -l : l) - 1;
        if (v >= n) {
          // Unwinding: the kept list, the next and working lists, then both fixed lists.
          release(len * sizeof(Literal));
          release_list(next, next_capacity);
          release_list(working, working_capacity);
          release(n);
          release(n);
          run.failed_index = v;
          return run;
        }
        auto occurs_later = [&](std::int64_t value) {
          for (std::size_t j = i + 1; j < len; ++j)
            if (c[j] == value) return true;
          return false;
        };
        if (l > 0 ? fixed_true[v] : fixed_false[v]) {
          dropped = true;
          break;
        }
        if (occurs_later(-l)) {
          dropped = true;
          break;
        }
        if (fixed_true[v] || fixed_false[v]) {
          unchanged = false;
        } else if (occurs_later(l)) {
          unchanged = false;
        } else {
          kept.push_back(c[i]);
        }
      }
      if (dropped) {
        unchanged = false;
        release(len * sizeof(Literal));
        continue;
      }
      if (kept.empty()) {
        conflict = true;
        run.conflict = true;
        release(len * sizeof(Literal));
        break;
      }
      if (kept.size() == 1) {
        (kept[0] > 0 ? fixed_true : fixed_false)[std::abs(kept[0]) - 1] = 1;
        unchanged = false;
        release(len * sizeof(Literal));
        continue;
      }
      next.push_back({kept, len});
    }
    if (unchanged) break;
    release_list(working, working_capacity);
    working = std::move(next);
    working_capacity = next_capacity;
    next.clear();
    next_capacity = working.size();
    allocate(next_capacity * sizeof(Clause));
    if (conflict) break;
  }
  for (const Held& c : next)
    run.output.push_back(c.literals);
  release_list(working, working_capacity);
  run.fixed_true = fixed_true;
  run.fixed_false = fixed_false;
  return run;
}

// Lists mixing what the restarts hand over (long clauses sorted ascending without repeats)
// with short clauses, units, empty clauses, repeats of either polarity, long clauses over few
// variables, and now and then out-of-range literals at any position.
ClauseList random_clause_list(std::mt19937_64& rng, std::uint64_t n) {
  auto below = [&](std::uint64_t k) { return static_cast<std::size_t>(rng() % k); };
  const std::uint64_t span = n == 0 ? 3 : n; // with no variables every literal is out of range
  auto literal = [&] {
    const int v = static_cast<int>(1 + below(span));
    return below(2) ? v : -v;
  };
  ClauseList list(below(14));
  for (auto& c : list) {
    switch (below(5)) {
    case 0: { // long, sorted, no repeats
      for (std::uint64_t v = 1; v <= span; ++v)
        if (below(3) == 0) c.push_back(below(2) ? static_cast<int>(v) : -static_cast<int>(v));
      std::sort(c.begin(), c.end());
      break;
    }
    case 1: { // long over a few variables, one polarity each but for a rare complement
      std::vector<int> sign(span + 1);
      for (auto& s : sign)
        s = below(2) ? 1 : -1;
      c.resize(10 + below(40));
      for (int& l : c) {
        const int v = static_cast<int>(1 + below(span < 6 ? span : 6));
        l = (below(60) == 0 ? -1 : 1) * sign[v] * v;
      }
      break;
    }
    default: // short: units, pairs and triples, sometimes empty
      c.resize(below(5));
      for (int& l : c)
        l = literal();
    }
  }
  if (!list.empty() && below(3) == 0) {
    const int out_of_range[] = {0,       static_cast<int>(n) + 1, -static_cast<int>(n) - 1, INT_MAX,
                                INT_MIN, static_cast<int>(n) + 7};
    for (std::size_t k = 1 + below(2); k > 0; --k) {
      auto& c = list[below(list.size())];
      const int bad = out_of_range[below(std::size(out_of_range))];
      if (c.empty() || below(4) == 0) {
        c.insert(c.begin() + static_cast<std::ptrdiff_t>(below(c.size() + 1)), bad);
      } else {
        c[below(c.size())] = bad;
      }
    }
  }
  return list;
}

// One call of preprocess_clauses_from on `input`, its allocator calls logged and its report on
// standard error kept.
struct LoggedRun {
  ClauseList input_after;
  ClauseList output;
  std::optional<velunder::PreprocessResult> result; // none when the call failed
  std::vector<host::AllocatorEvent> events;
  std::string report;
};

LoggedRun run_logged(const ClauseList& input, std::uint64_t n, std::size_t known_clean) {
  LoggedRun run;
  const Vec<Clause> borrowed = make_clauses(input);
  Vec<Clause> output;
  testing::internal::CaptureStderr();
  host::log_allocator_events(&run.events);
  try {
    run.result = preprocess_clauses_from(borrowed, output, n, known_clean);
  } catch (const Failure&) {
  }
  host::log_allocator_events(nullptr);
  run.report = testing::internal::GetCapturedStderr();
  run.input_after = to_list(borrowed);
  run.output = to_list(output);
  return run;
}

// The same list, fixed lists (bytes, not only their truth), conflict, failure and allocator
// calls, in order, as the model's; the input left as it was.
void expect_as_model(const LoggedRun& got, const ModelRun& want) {
  EXPECT_EQ(got.events, want.events);
  ASSERT_EQ(got.result.has_value(), !want.failed_index.has_value()) << got.report;
  if (!got.result) return;
  EXPECT_EQ(got.output, want.output);
  EXPECT_EQ(std::vector<std::uint8_t>(got.result->fixed_true.begin(), got.result->fixed_true.end()),
            want.fixed_true);
  EXPECT_EQ(
      std::vector<std::uint8_t>(got.result->fixed_false.begin(), got.result->fixed_false.end()),
      want.fixed_false);
  EXPECT_EQ(got.result->conflict, want.conflict);
}

// The solver's entry point of preprocessing, against the model: the same list, fixed lists
// (bytes, not only their truth), conflict, failing literal and allocator calls, in order.
TEST(Preprocess, MatchesThePlainRules) {
  std::mt19937_64 rng(20261222);
  int failures = 0, conflicts = 0, nonempty = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::uint64_t n = round % 10 == 0 ? 0 : 1 + rng() % (round % 3 == 0 ? 300 : 10);
    const ClauseList input = random_clause_list(rng, n);
    const ModelRun want = model_preprocess(input, n);

    SCOPED_TRACE("round " + std::to_string(round));
    const LoggedRun got = run_logged(input, n, 0);
    EXPECT_EQ(got.input_after, input);
    expect_as_model(got, want);
    if (want.failed_index) {
      ++failures;
      const std::string expected = "index out of bounds: the len is " + std::to_string(n) +
                                   " but the index is " + std::to_string(*want.failed_index);
      EXPECT_NE(got.report.find(expected), std::string::npos) << got.report;
      continue;
    }
    conflicts += want.conflict;
    nonempty += !want.output.empty();
  }
  // The mix reaches every outcome often.
  EXPECT_GT(failures, 300);
  EXPECT_GT(conflicts, 300);
  EXPECT_GT(nonempty, 300);
}

// A restart hands preprocessing its earlier output followed by learned clauses, and says how
// many of them are clean (two literals or more, in range, no repeat, no negation). Copying those
// unread must give what the rules give, allocations included: the model runs the rules on every
// clause.
TEST(Preprocess, CleanPrefixGivesWhatTheRulesGive) {
  std::mt19937_64 rng(1222);
  auto clean = [](const std::vector<int>& c, std::uint64_t n) {
    if (c.size() < 2) return false;
    std::set<int> seen;
    for (int l : c)
      if (l == 0 || static_cast<std::uint64_t>(std::abs(l)) > n || !seen.insert(l).second ||
          seen.count(-l))
        return false;
    return true;
  };
  for (int round = 0; round < 1500; ++round) {
    const std::uint64_t n = 1 + rng() % (round % 3 == 0 ? 300 : 10);
    // An earlier output (clean as a whole) and a random tail after it.
    ClauseList input = model_preprocess(random_clause_list(rng, n), n).output;
    for (auto& c : random_clause_list(rng, n))
      input.push_back(c);
    std::size_t prefix = 0;
    while (prefix < input.size() && clean(input[prefix], n))
      ++prefix;
    const std::size_t hint = round % 4 == 0 ? prefix / 2 : prefix;
    const ModelRun want = model_preprocess(input, n);

    SCOPED_TRACE("round " + std::to_string(round) + ", clean prefix " + std::to_string(hint));
    expect_as_model(run_logged(input, n, hint), want);
  }
}

} // namespace
} // namespace kel::solver_test
