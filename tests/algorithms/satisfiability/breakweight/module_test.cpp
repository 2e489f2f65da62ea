// breakweight as the metered module libbreakweight.so, driven as a host drives it: what each
// kind of call delivers and returns and what it leaves in the memory counters, the budget that
// equals a call's charge, and the same fuel, signature and assignment for the same call in
// fresh processes, also through many tries (the module keeps no hashed state).
#include "host/lib/module.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "tests/host/kel_process.h"
#include "tests/metered-module/metering_support.h"

#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using kel::metering::kAmpleBudget;
using kel::metering::signature_line;
using kel::satisfiability::Challenge;
using kel::satisfiability::Clause;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;
using kel::test::loaded_module;
using kel::test::run_in_child;
using kel::test::write_all;

const kel::host::Module& breakweight() {
  return loaded_module(KEL_BREAKWEIGHT_MODULE);
}

Seed seed_of(std::uint8_t first) {
  Seed seed{};
  seed.bytes[0] = first;
  seed.bytes[9] = 0x77;
  return seed;
}

// 150 variables at ratio 3600: solved in a few thousand flips, or with at most 150 flips a try
// in a few dozen tries.
constexpr Track kSearchedTrack{150, 3600};
Challenge searched() {
  return Challenge::generate_instance(seed_of(5), kSearchedTrack);
}

Challenge with_clauses(std::uint64_t n, const std::vector<std::vector<std::int32_t>>& clauses) {
  Challenge c;
  for (const auto& clause : clauses)
    c.clauses.push(Clause::from(clause.data(), clause.size()));
  c.seed = seed_of(1);
  c.num_variables = n;
  return c;
}

struct CallCase {
  const char* name;
  Challenge (*challenge)();
  std::optional<std::string> text;
  std::size_t deliveries;
  std::optional<std::string> error;
  bool satisfied; // the last delivery (when there is one) satisfies the challenge
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.name;
}

class BreakweightCall : public testing::TestWithParam<CallCase> {};

TEST_P(BreakweightCall, DeliversReturnsAndReleasesEverything) {
  const CallCase& k = GetParam();
  const Challenge c = k.challenge();
  const kel::host::Module& module = breakweight();
  const kel::host::Counters before = module.counters();
  const auto outcome = kel::host::call_module(module, c.record(), k.text, kAmpleBudget);
  EXPECT_EQ(outcome.deliveries, k.deliveries);
  EXPECT_EQ(outcome.error, k.error);
  if (k.deliveries != 0) {
    ASSERT_TRUE(outcome.last_delivery.has_value());
    EXPECT_EQ(outcome.last_delivery->size(), c.num_variables);
    EXPECT_EQ(kel::satisfiability::satisfies(c.record(), *outcome.last_delivery), k.satisfied);
  }
  // Everything the module allocated is released (the error object by the host, through the
  // module): the current count ends lower by exactly the text's capacity, which the module
  // released without having counted it.
  const kel::host::Counters after = module.counters();
  const std::int64_t capacity = k.text ? static_cast<std::int64_t>(k.text->size()) : 0;
  EXPECT_EQ(after.curr_memory_usage, before.curr_memory_usage - capacity);
  EXPECT_EQ(outcome.host_outstanding_bytes, 0);
  EXPECT_GT(kAmpleBudget - outcome.after.fuel_remaining, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BreakweightCall,
    testing::Values(
        CallCase{"searched", searched, std::nullopt, 2, std::nullopt, true},
        CallCase{"searched_with_settings", searched, R"({"cb": 2.3, "eps": 1.0, "max_flips": 400})",
                 2, std::nullopt, true},
        CallCase{"solved_by_preprocessing",
                 [] {
                   return with_clauses(4, {{2}, {-2, 3}, {1, -1}, {4, 4}});
                 },
                 "{}", 2, std::nullopt, true},
        CallCase{"refuted",
                 [] {
                   return with_clauses(3, {{1, 2}, {}, {3, -1}});
                 },
                 std::nullopt, 1, std::nullopt, false},
        CallCase{"refused_hyperparameter", searched, R"({"cb": 2, "tabu": 10})", 1,
                 R"(unknown hyperparameter "tabu" (breakweight reads cb, eps and max_flips))",
                 false},
        CallCase{"literal_out_of_range",
                 [] {
                   return with_clauses(3, {{1, 2}, {-4, 3}});
                 },
                 std::nullopt, 1, "literal -4 of clause 1 is out of range for 3 variables", false},
        CallCase{"malformed_text", searched, R"({"cb": 2,})", 0,
                 "Panic occurred calling solve_challenge", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreakweightModule, BudgetOfTheCallsChargeLeavesZeroAndOneLessEndsTheProcess) {
  const Challenge c = searched();
  const kel::host::Module& module = breakweight();
  constexpr std::uint64_t kStart = 0x5eed5eed5eed5eedULL;
  module.set_signature(kStart);
  const std::int64_t total = kel::metering::fuel_of_call(module, c.record());
  const std::uint64_t signature = module.counters().runtime_signature;
  const auto call_in_child = [&](std::int64_t budget) {
    return run_in_child([&](int report) {
      module.set_signature(kStart);
      const auto outcome = kel::host::call_module(module, c.record(), std::nullopt, budget);
      write_all(report, std::to_string(outcome.after.fuel_remaining) + " " +
                            std::to_string(outcome.after.runtime_signature));
    });
  };
  const auto exact = call_in_child(total);
  EXPECT_EQ(exact.status(), 0);
  EXPECT_EQ(exact.report, "0 " + std::to_string(signature));
  const auto short_by_one = call_in_child(total - 1);
  EXPECT_EQ(short_by_one.status(), 87);
  EXPECT_EQ(short_by_one.out.rfind("\nRuntime signature: ", 0), 0u) << short_by_one.out;
  EXPECT_EQ(short_by_one.report, "");
  // The same call again brings the signature back.
  kel::metering::fuel_of_call(module, c.record());
  EXPECT_EQ(module.counters().runtime_signature, kStart);
}

// `kel solve --format json` of the generated challenge in a process of its own: the fuel used,
// the signature and the solution text.
std::string solve_in_a_fresh_process(const std::string& seed, const std::string& track,
                                     const char* text) {
  const std::string output =
      kel::test::run_kel({"solve", "--module", KEL_BREAKWEIGHT_MODULE, "--seed", seed, "--track",
                          track, "--hyperparameters", text, "--format", "json"})
          .out;
  std::string figures;
  for (const char* field : {"\"fuel_used\":", "\"runtime_signature\":", "\"solution_text\":"}) {
    const std::size_t at = output.find(field);
    if (at == std::string::npos) return "no " + std::string(field) + " in: " + output;
    figures += output.substr(at, output.find(',', at) - at) + " ";
  }
  return figures;
}

TEST(BreakweightModule, TheSameCallGivesTheSameFiguresInEveryProcess) {
  const std::string seed = kel::satisfiability::format_seed_hex(seed_of(5));
  const std::string track = kel::satisfiability::write_track(kSearchedTrack);
  std::vector<std::int64_t> fuel;
  for (const char* text : {"{}", R"({"max_flips": 150})"}) {
    const std::string first = solve_in_a_fresh_process(seed, track, text);
    EXPECT_EQ(first.rfind("\"fuel_used\":", 0), 0u) << first;
    EXPECT_EQ(solve_in_a_fresh_process(seed, track, text), first) << text;
    // And in this process, where the module stays loaded, the same fuel.
    const auto here =
        kel::host::call_module(breakweight(), searched().record(), std::string(text), kAmpleBudget);
    fuel.push_back(kAmpleBudget - here.after.fuel_remaining);
    EXPECT_EQ("\"fuel_used\":" + std::to_string(fuel.back()), first.substr(0, first.find(' ')))
        << text;
  }
  EXPECT_GT(fuel[1], fuel[0]) << "the tries of 150 flips took no more work than one try";
}

TEST(BreakweightModule, HelpIsOneLine) {
  const auto child = run_in_child([](int) { breakweight().help(); });
  EXPECT_EQ(child.status(), 0);
  EXPECT_EQ(child.out.rfind("breakweight: ", 0), 0u) << child.out;
  EXPECT_EQ(child.out.find('\n'), child.out.size() - 1) << child.out;
}

} // namespace
