// Exhausted budgets across the whole range of one call: with any budget the call either returns
// with exactly the fuel left that its total charge predicts, or the process ends with status 87
// after printing one line "Runtime signature: N" between line feeds, and nothing after it.
//
// Every run is a child forked from one parent state, taken after a warm-up call: the thread's
// hash-key cell exists and is the same in every child, so even a call that searches (and keys
// its hashed containers) charges the same in each of them. The preprocessed challenge needs no
// such care: it takes no keys at all.
#include "host/lib/module.h"
#include "tests/hardening/host_calls.h"
#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"
#include "tests/support/test_challenge.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>

namespace {

using kel::test::run_in_child;
using kel::test::TestChallenge;

constexpr std::int64_t kPlenty = std::int64_t{1} << 50;

struct BudgetCase {
  const char* name;
  const TestChallenge& (*challenge)();
  std::optional<std::string> text;
};

// One call with `budget` in a child, which reports the fuel left and whether it was solved.
kel::test::ChildOutcome call_with_budget(const BudgetCase& c, std::int64_t budget) {
  return run_in_child([&](int fd) {
    const auto& module = kel::test::loaded_module(KEL_MODULE_PATH);
    auto outcome = kel::host::call_module(module, c.challenge().record, c.text, budget);
    bool solved = !outcome.error && outcome.deliveries == 2 && outcome.last_delivery &&
                  c.challenge().satisfied_by(*outcome.last_delivery);
    kel::test::write_all(fd, std::to_string(outcome.after.fuel_remaining) +
                                 (solved ? " solved" : " unsolved"));
  });
}

void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << c.name;
}

class ExhaustedBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(ExhaustedBudget, EveryBudgetReturnsWithThePredictedFuelOrEndsWithTheSignatureLine) {
  const BudgetCase& c = GetParam();
  const auto& module = kel::test::loaded_module(KEL_MODULE_PATH);
  auto warm_up = kel::host::call_module(module, c.challenge().record, c.text, kPlenty);
  ASSERT_FALSE(warm_up.error);

  // The call's total charge, twice over: both children must agree.
  std::int64_t total = -1;
  for (int i = 0; i < 2; ++i) {
    auto reference = call_with_budget(c, kPlenty);
    ASSERT_TRUE(reference.exited && reference.exit_code == 0) << reference.out << reference.err;
    ASSERT_NE(reference.report.find(" solved"), std::string::npos) << reference.report;
    std::int64_t used = kPlenty - std::stoll(reference.report);
    if (total >= 0) ASSERT_EQ(used, total) << "the call's charge differs between children";
    total = used;
  }
  ASSERT_GT(total, 100) << "the call is not metered";

  // Every budget near both ends, and a spread over the whole range between.
  std::set<std::int64_t> budgets;
  for (std::int64_t b = -2; b <= 40; ++b)
    budgets.insert(b);
  for (std::int64_t b = total - 40; b <= total + 3; ++b)
    budgets.insert(b);
  for (int i = 0; i <= 200; ++i)
    budgets.insert(total * i / 200);

  const std::regex signature_line("\nRuntime signature: [0-9]+\n");
  int exhausted = 0;
  for (std::int64_t budget : budgets) {
    auto run = call_with_budget(c, budget);
    if (budget >= total) {
      ASSERT_TRUE(run.exited && run.exit_code == 0)
          << "budget " << budget << " of " << total << ": exit " << run.exit_code << run.out;
      EXPECT_EQ(run.report, std::to_string(budget - total) + " solved") << "budget " << budget;
      EXPECT_EQ(run.out, "") << "budget " << budget;
    } else {
      ASSERT_TRUE(run.exited && run.exit_code == 87)
          << "budget " << budget << " of " << total << ": exit " << run.exit_code << " signal "
          << run.signal << "\n"
          << run.out << run.err;
      EXPECT_TRUE(std::regex_match(run.out, signature_line))
          << "budget " << budget << ": [" << run.out << "]";
      EXPECT_EQ(run.report, "") << "budget " << budget;
      ++exhausted;
    }
    EXPECT_EQ(run.err, "") << "budget " << budget;
  }
  std::printf("%s: total charge %lld, %zu budgets tried, %d exhausted\n", c.name,
              static_cast<long long>(total), budgets.size(), exhausted);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ExhaustedBudget,
    testing::Values(
        BudgetCase{"preprocessed", kel::hardening::preprocessed_challenge, std::nullopt},
        BudgetCase{"preprocessed_with_text", kel::hardening::preprocessed_challenge,
                   std::string(kel::hardening::kNestedHyperparameters)},
        BudgetCase{"searched", kel::hardening::restarting_challenge, std::string("{}")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
