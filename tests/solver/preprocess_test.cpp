/*
 * Checks how clause lists are simplified before the search: which clauses remain and in what
 * order, which variables become fixed, when a conflict is reported and what memory is requested.
 * Inputs are plain integer lists that make_clauses turns into solver clauses, and to_list and
 * to_bools turn the results back for comparison. A table pins single rules, random inputs check
 * that a second run changes nothing, and the last test reads the global memory counters, so it
 * resets them before each measured call.
 */
#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"
#include "kel/core/failure.h"
#include "kel/runtime/counters.h"
#include "tests/solver/solver_test_support.h"
#include "tests/support/test_allocator.h"

#include <gtest/gtest.h>

#include <random>

namespace kel::solver_test {
namespace {

using velunder::preprocess_clauses;
using velunder::preprocess_clauses_from;
using Bools = std::vector<bool>;

// Entry i of fixed_true and fixed_false stands for variable i + 1; a variable that is false in
// both stays open.
struct PreprocessCase {
  const char* name;
  std::uint64_t num_variables;
  ClauseList input;
  ClauseList output;
  Bools fixed_true;
  Bools fixed_false;
  bool conflict;
};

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

// In three_passes, {-1} makes 1 false, which cuts {1, 3} to {3} and fixes 3 at once, while {1, 2}
// was already passed and yields 2 only in the second pass; the third finds nothing to do. Of
// repeated literals the last stays, so {2, 1, 2} becomes {1, 2}. A conflict drops the clauses
// after the empty one: {{1, 2}, {}, {3, 4}} leaves {{1, 2}}.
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
  // A literal's magnitude must lie in 1 to n. These break that with 0, with 5 and -5 where n is 4,
  // with 1 where n is 0, and with 7 where n is 3.
  const Bad cases[] = {{4, {{1, 2}, {0}}},
                       {4, {{1, 5}}},
                       {0, {{1}}},
                       {4, {{1, -5, 2}}},
                       {3, {{1}, {-1, 2}, {7, 1}}}}; // a satisfied clause is still checked first
  for (const Bad& b : cases) {
    Vec<Clause> clauses = make_clauses(b.clauses);
    EXPECT_THROW(preprocess_clauses(clauses, b.n), Failure);
  }
}

TEST(Preprocess, OutputIsItsOwnFixpoint) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // With 2 to 9 variables and up to 4 literals a clause, repeats, tautologies and units all come
    // up often.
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
    // A conflict ends the call before the remaining clauses are looked at, so the properties below
    // are checked only for runs that finished.
    if (first.conflict) continue;
    for (const auto& c : once) {
      // A single literal would have been fixed and its clause removed, and an empty clause would
      // have been a conflict.
      ASSERT_GE(c.size(), 2u);
      for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_FALSE(first.fixed_true[std::abs(c[i]) - 1] || first.fixed_false[std::abs(c[i]) - 1]);
        // Comparing magnitudes rules out repeats and tautologies together: both {2, 2} and {2, -2}
        // would fail here.
        for (std::size_t j = i + 1; j < c.size(); ++j)
          EXPECT_NE(std::abs(c[i]), std::abs(c[j]));
      }
    }
    // The second run is not told the first one's fixings, so all-false results mean the remaining
    // clauses force nothing by themselves.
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
  // The old content must be replaced, not extended; its 9 would also be out of range for 4
  // variables.
  Vec<Clause> out = make_clauses({{9, 9}});
  // 1 becomes false, then 3 and 2 true; 2 satisfies {2, 4, 2}, so that clause goes and 4 stays
  // open.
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
    // The peak starts at the present use, not at zero, so that the difference taken below covers
    // this call alone.
    __max_memory_usage = start;
    test::reset_tally();
    {
      velunder::PreprocessResult r = preprocess_clauses(clauses, e.n);
      EXPECT_EQ(test::tally().requests, e.requests);
      EXPECT_EQ(__total_memory_usage, e.total_bytes);
      // The peak is taken before each request is added, so the last one can go unseen: in the
      // second case 8 + 88 + 72 gives 168, and the final 8 bytes bring the use to 176 without
      // raising it.
      EXPECT_EQ(__max_memory_usage - start, e.peak_above_start);
    }
    // The result's lists went with the inner scope; dropping the clauses too must bring the use
    // back to its value before the input was built.
    clauses = Vec<Clause>();
    EXPECT_EQ(__curr_memory_usage, before_input); // nothing left behind
  }
}

} // namespace
} // namespace kel::solver_test
