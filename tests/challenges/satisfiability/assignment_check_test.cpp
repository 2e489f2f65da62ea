// The one assignment check that the host, the tests and the fuzz targets share: which clauses
// an assignment leaves unsatisfied, and when a delivery counts as satisfying.
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kel::satisfiability;

Challenge challenge_of(std::uint64_t num_variables,
                       const std::vector<std::vector<Literal>>& clauses) {
  Challenge c{};
  for (const auto& clause : clauses)
    c.clauses.push(Clause::from(clause.data(), clause.size()));
  c.num_variables = num_variables;
  return c;
}

TEST(AssignmentCheck, CountsTheUnsatisfiedClausesAndNamesTheFirst) {
  // (x1 or not x2) and (x2 or x3) and (not x1) and (x3)
  const Challenge c = challenge_of(3, {{1, -2}, {2, 3}, {-1}, {3}});
  struct Row {
    std::vector<std::uint8_t> variables;
    std::uint64_t unsatisfied, first;
  };
  const Row rows[] = {
      {{0, 0, 1}, 0, 0}, // satisfies all four
      {{1, 0, 1}, 1, 2}, // only (not x1) fails
      {{0, 1, 0}, 2, 0}, // (x1 or not x2) and (x3)
      {{1, 1, 0}, 2, 2}, // (not x1) and (x3)
  };
  for (const Row& row : rows) {
    const AssignmentCheck check = check_assignment(c.record(), row.variables);
    EXPECT_EQ(check.unsatisfied, row.unsatisfied);
    if (row.unsatisfied != 0) EXPECT_EQ(check.first_unsatisfied, row.first);
    EXPECT_EQ(satisfies(c.record(), row.variables), row.unsatisfied == 0);
  }
}

TEST(AssignmentCheck, LiteralsOutsideTheAssignmentAreFalse) {
  // Literal 0, a variable beyond the assignment and the 32-bit extremes never satisfy a clause;
  // an empty clause is never satisfied.
  const Challenge c = challenge_of(2, {{0, 2}, {3, -3, 1}, {INT32_MIN, INT32_MAX, -1}, {}});
  const std::vector<std::uint8_t> variables{1, 1};
  const AssignmentCheck check = check_assignment(c.record(), variables);
  EXPECT_EQ(check.unsatisfied, 2u); // {INT32_MIN, INT32_MAX, -1} and {}
  EXPECT_EQ(check.first_unsatisfied, 2u);
}

TEST(AssignmentCheck, OnlyAnAssignmentOfEveryVariableSatisfies) {
  const Challenge c = challenge_of(3, {{1}});
  EXPECT_TRUE(satisfies(c.record(), std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_FALSE(satisfies(c.record(), std::vector<std::uint8_t>{1, 0}));
  EXPECT_FALSE(satisfies(c.record(), std::vector<std::uint8_t>{1, 0, 0, 0}));
  // Non-zero bytes other than 1 count as true, as the host reads a delivery.
  EXPECT_TRUE(satisfies(c.record(), std::vector<std::uint8_t>{2, 0, 0}));
}

} // namespace
