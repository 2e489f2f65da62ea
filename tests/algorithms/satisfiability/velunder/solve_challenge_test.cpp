/*
 * Runs velunder::solve_challenge in-process on generated and hand-written challenges and checks
 * what reaches its callback. solve passes a Deliveries as the callable's context, and save copies
 * each delivered assignment into it. With fail_each set, save also returns a heap-allocated error
 * that the solver has to release through its table, which counts the release in the same
 * Deliveries.
 */
#include "kel-algorithms/src/satisfiability/velunder/mod.h"
#include "tests/algorithms/satisfiability/velunder/solver_test_support.h"

#include <gtest/gtest.h>

namespace kel::solver_test {
namespace {

struct Deliveries {
  std::vector<std::vector<bool>> seen;
  bool fail_each = false;
  int errors_released = 0;
};

struct TestError {
  // Has to stay the first member: save hands out its address and release_error casts that address
  // back to the whole TestError.
  kel_error base;
  Deliveries* owner;
};

void release_error(kel_error* e) {
  TestError* t = reinterpret_cast<TestError*>(e);
  ++t->owner->errors_released;
  delete t;
}
void error_message(const kel_error*, const char** ptr, std::size_t* len) {
  *ptr = "refused";
  *len = 7;
}
const kel_error_vtable kErrorTable = {release_error, error_message};

kel_error* save(void* context, const kel_solution* solution) {
  auto* d = static_cast<Deliveries*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  d->seen.emplace_back(bytes, bytes + solution->variables.len);
  if (!d->fail_each) return nullptr;
  return &(new TestError{{&kErrorTable}, d})->base;
}

const kel_callable_vtable kSaveTable = {{}, save};

Deliveries solve(const Challenge& c, bool fail_each = false) {
  Deliveries d;
  d.fail_each = fail_each;
  EXPECT_EQ(velunder::solve_challenge(c, velunder::SaveSolution{&d, &kSaveTable}, nullptr),
            nullptr);
  return d;
}

TEST(SolveChallenge, DeliversAllFalseThenASatisfyingAssignment) {
  satisfiability::Seed seed{};
  seed.bytes[0] = 42;
  Challenge c = Challenge::generate_instance(seed, satisfiability::Track{200, 4000});
  Deliveries d = solve(c);
  ASSERT_EQ(d.seen.size(), 2u);
  EXPECT_EQ(d.seen[0], std::vector<bool>(200, false));
  EXPECT_TRUE(satisfies(c, d.seen[1]));
}

TEST(SolveChallenge, EdgeCasesStillDeliverTwice) {
  struct Case {
    std::uint64_t n;
    ClauseList clauses;
    std::vector<bool> second;
  };
  // In the second case variable 2 occurs in no clause and stays false. In the third, 1 forces 2
  // through {-1, 2}, which contradicts {-2}, so no assignment satisfies it.
  const Case cases[] = {
      {0, {}, {}},                             // nothing at all
      {3, {{3}, {-1}}, {false, false, true}},  // solved by preprocessing
      {2, {{1}, {-1, 2}, {-2}}, {true, true}}, // refuted: the forced assignment
  };
  for (const Case& k : cases) {
    Deliveries d = solve(make_challenge(k.n, k.clauses, 8));
    ASSERT_EQ(d.seen.size(), 2u);
    EXPECT_EQ(d.seen[0], std::vector<bool>(k.n, false));
    EXPECT_EQ(d.seen[1], k.second);
  }
}

TEST(SolveChallenge, FailingSaveSolutionStillSucceeds) {
  // Two assignments satisfy this: 1, 3, 4 true with 2 false, or 2 alone true.
  const Challenge c = make_challenge(4, {{1, 2}, {-1, 3}, {-3, 4}, {-2, -4}}, 1);
  Deliveries d = solve(c, true);
  EXPECT_EQ(d.seen.size(), 2u);
  EXPECT_EQ(d.errors_released, 2);
  EXPECT_TRUE(satisfies(c, d.seen[1]));
}

TEST(SolveChallenge, BadLiteralUnwindsAfterTheFirstDelivery) {
  Deliveries d;
  // Literal 3 is out of range for two variables.
  Challenge c = make_challenge(2, {{1, 3}});
  EXPECT_THROW(velunder::solve_challenge(c, velunder::SaveSolution{&d, &kSaveTable}, nullptr),
               Failure);
  EXPECT_EQ(d.seen.size(), 1u);
}

} // namespace
} // namespace kel::solver_test
