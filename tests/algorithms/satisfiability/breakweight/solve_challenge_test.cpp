#include "host/lib/host_allocator.h"
#include "kel-algorithms/src/satisfiability/breakweight/mod.h"
#include "tests/algorithms/satisfiability/velunder/solver_test_support.h"
#include "tests/support/error_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kel::solver_test {
namespace {

struct Deliveries {
  std::vector<std::vector<bool>> seen;
  bool refuse_each = false; // answer every delivery with an error value
};

// The error values it answers with come from the module's own make_error: the solver must
// release each through its table, which gives its bytes back to the host allocator.
kel_error* save(void* context, const kel_solution* solution) {
  auto* d = static_cast<Deliveries*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  d->seen.emplace_back(bytes, bytes + solution->variables.len);
  return d->refuse_each ? module::make_error("refused") : nullptr;
}

const kel_callable_vtable kSaveTable = {{}, save};

struct Solved {
  Deliveries deliveries;
  std::optional<std::string> error; // the message of a returned error value
};

// One call, with the hyperparameter map of `text` (none when null). Every byte the call took
// from the host allocator is given back by the time it returns and its error is released.
Solved solve(const Challenge& c, const char* text = nullptr, bool refuse_each = false) {
  Solved s;
  s.deliveries.refuse_each = refuse_each;
  json::Object map;
  json::ParseError parse_error;
  if (text != nullptr) EXPECT_TRUE(json::parse_object(text, map, parse_error)) << text;
  const std::int64_t outstanding = host::allocator_tally().outstanding_bytes;
  kel_error* error = breakweight::solve_challenge(
      c, module::SaveSolution{&s.deliveries, &kSaveTable}, text != nullptr ? &map : nullptr);
  if (error != nullptr) s.error = test::take_error(error);
  EXPECT_EQ(host::allocator_tally().outstanding_bytes, outstanding);
  return s;
}

TEST(SolveChallenge, DeliversAllFalseThenASatisfyingAssignment) {
  satisfiability::Seed seed{};
  seed.bytes[0] = 42;
  const Challenge c = Challenge::generate_instance(seed, satisfiability::Track{300, 3800});
  for (const char* text : {static_cast<const char*>(nullptr), "{}", R"({"cb": 2.5, "eps": 1})",
                           R"({"max_flips": 2000})"}) {
    const Solved s = solve(c, text);
    EXPECT_EQ(s.error, std::nullopt) << (text ? text : "no text");
    ASSERT_EQ(s.deliveries.seen.size(), 2u) << (text ? text : "no text");
    EXPECT_EQ(s.deliveries.seen[0], std::vector<bool>(300, false));
    EXPECT_TRUE(satisfies(c, s.deliveries.seen[1])) << (text ? text : "no text");
  }
}

TEST(SolveChallenge, EdgeCasesOfTheClauses) {
  const struct {
    const char* label;
    std::uint64_t n;
    ClauseList clauses;
    std::vector<std::vector<bool>> deliveries;
  } cases[] = {
      {"nothing at all", 0, {}, {{}, {}}},
      {"solved by preprocessing", 3, {{3}, {-1}}, {{false, false, false}, {false, false, true}}},
      // Nothing satisfies these: the all-false assignment stays the last delivery.
      {"refuted by units", 2, {{1}, {-1, 2}, {-2}}, {{false, false}}},
      {"an empty clause", 2, {{1, 2}, {}}, {{false, false}}},
      {"a unit and repeated literals",
       3,
       {{2, 2}, {-2, 3, 3}, {1, -3, 1}},
       {{false, false, false}, {true, true, true}}},
  };
  for (const auto& k : cases) {
    const Solved s = solve(make_challenge(k.n, k.clauses, 9));
    EXPECT_EQ(s.error, std::nullopt) << k.label;
    EXPECT_EQ(s.deliveries.seen, k.deliveries) << k.label;
  }
}

TEST(SolveChallenge, RefusalsAreErrorValuesAfterTheFirstDelivery) {
  const struct {
    std::uint64_t n;
    ClauseList clauses;
    const char* text;
    const char* error;
  } cases[] = {
      {2, {{1, 3}}, nullptr, "literal 3 of clause 0 is out of range for 2 variables"},
      {2, {{1, 2}, {-1, 0}}, nullptr, "literal 0 of clause 1 is out of range for 2 variables"},
      {0, {{-1}}, nullptr, "literal -1 of clause 0 is out of range for 0 variables"},
      {2,
       {{1, 2}, {-2147483647 - 1}},
       nullptr,
       "literal -2147483648 of clause 1 is out of range for 2 variables"},
      {2,
       {{1, 2}},
       R"({"cb": "high"})",
       R"(hyperparameter "cb" must be a finite number above 0, not a string)"},
      {2,
       {{1, 2}},
       R"({"restarts": 3})",
       R"(unknown hyperparameter "restarts" (breakweight reads cb, eps and max_flips))"},
  };
  for (const auto& k : cases) {
    const Solved s = solve(make_challenge(k.n, k.clauses), k.text);
    EXPECT_EQ(s.error, std::optional<std::string>(k.error));
    EXPECT_EQ(s.deliveries.seen, std::vector<std::vector<bool>>{std::vector<bool>(k.n, false)});
  }
}

// Both error values are released (solve checks the host allocator), and the call goes on.
TEST(SolveChallenge, ASaveSolutionThatRefusesEveryDeliveryChangesNothing) {
  const Challenge c = make_challenge(4, {{1, 2}, {-1, 3}, {-3, 4}, {-2, -4}}, 1);
  const Solved s = solve(c, nullptr, true);
  EXPECT_EQ(s.error, std::nullopt);
  ASSERT_EQ(s.deliveries.seen.size(), 2u);
  EXPECT_TRUE(satisfies(c, s.deliveries.seen[1]));
}

} // namespace
} // namespace kel::solver_test
