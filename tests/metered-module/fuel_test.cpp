// The real metered module, in the chord and rmw forms: the budget that equals a call's total
// charge, exhaustion, the signature of repeated calls, and a host that exports copies of the
// module's own code. (builds_test.cpp compares every build at every budget.)
#include "tests/metered-module/metering_support.h"
#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"

#include "runtime/include/kel/runtime/abi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace {

using kel::metering::kAmpleBudget;
using kel::metering::signature_line;
using kel::metering::unit_challenge;
using kel::test::loaded_module;
using kel::test::run_in_child;
using kel::test::TestChallenge;
using kel::test::write_all;

constexpr std::uint64_t kStartSignature = 0x0123456789abcdefULL;
const std::regex exhaustion_output("\nRuntime signature: [0-9]+\n");

struct ModuleCase {
  const char* name;
  const char* path;
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
  *os << c.name;
}

class MeteredModule : public testing::TestWithParam<ModuleCase> {
protected:
  const kel::host::Module& module() const { return loaded_module(GetParam().path); }

  // One call of `challenge` from kStartSignature with `budget`, in a child; the report is the
  // fuel left and the signature after a normal return.
  kel::test::ChildOutcome call_in_child(const TestChallenge& challenge, std::int64_t budget) const {
    return run_in_child([&](int report) {
      module().set_signature(kStartSignature);
      auto outcome = kel::host::call_module(module(), challenge.record, std::nullopt, budget);
      write_all(report, std::to_string(outcome.after.fuel_remaining) + " " +
                            std::to_string(outcome.after.runtime_signature));
    });
  }
};

TEST_P(MeteredModule, BudgetOfTheTotalChargeLeavesZeroAndOneLessEndsTheProcess) {
  const TestChallenge challenge = unit_challenge(40);
  module().set_signature(kStartSignature);
  std::int64_t total = kel::metering::fuel_of_call(module(), challenge.record);
  std::uint64_t final_signature = module().counters().runtime_signature;
  ASSERT_GT(total, 0);

  auto exact = call_in_child(challenge, total);
  EXPECT_EQ(exact.status(), 0);
  EXPECT_EQ(exact.out, "");
  EXPECT_EQ(exact.report, "0 " + std::to_string(final_signature));

  auto short_by_one = call_in_child(challenge, total - 1);
  EXPECT_EQ(short_by_one.status(), 87);
  EXPECT_TRUE(std::regex_match(short_by_one.out, exhaustion_output)) << short_by_one.out;
  // The last commit's signature is not in the printed value: fuel is committed first.
  EXPECT_NE(short_by_one.out, signature_line(final_signature));
  EXPECT_EQ(short_by_one.report, "");
}

TEST_P(MeteredModule, BudgetOfZeroOrLessEndsAtTheFirstChargedCommit) {
  const TestChallenge challenge = unit_challenge(5);
  for (std::int64_t budget : {std::int64_t{0}, std::int64_t{-1}, -kAmpleBudget}) {
    auto outcome = call_in_child(challenge, budget);
    EXPECT_EQ(outcome.status(), 87) << budget;
    // Nothing was committed before: the signature is the one the host wrote.
    EXPECT_EQ(outcome.out, signature_line(kStartSignature)) << budget;
  }
}

TEST_P(MeteredModule, TheSameCallTwiceBringsTheSignatureBack) {
  const TestChallenge challenge = unit_challenge(60);
  module().set_signature(kStartSignature);
  std::int64_t first = kel::metering::fuel_of_call(module(), challenge.record);
  std::uint64_t between = module().counters().runtime_signature;
  std::int64_t second = kel::metering::fuel_of_call(module(), challenge.record);
  EXPECT_NE(between, kStartSignature);
  EXPECT_EQ(module().counters().runtime_signature, kStartSignature);
  EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(Forms, MeteredModule,
                         testing::Values(ModuleCase{"chord", KEL_METERED_MODULE},
                                         ModuleCase{"rmw", KEL_RMW_MODULE}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that exports its own copies of the module's code (templates, the JSON reader) cannot
// take the module's calls over: the module charges exactly what it charges here. That host
// loads the module fresh, so it also sees the counters as they are at load.
TEST(MeteredModuleInAnExportingHost, ChargesTheSameFuel) {
  const std::string text = R"({"alpha": [1, 2.5, "three"], "beta": {"gamma": null}})";
  const auto& module = loaded_module(KEL_METERED_MODULE);
  const TestChallenge challenge = unit_challenge(40);
  std::uint64_t before = module.counters().runtime_signature;
  auto here = kel::host::call_module(module, challenge.record, text, kAmpleBudget);
  ASSERT_FALSE(here.error);
  std::int64_t fuel = kAmpleBudget - here.after.fuel_remaining;
  std::uint64_t change = here.after.runtime_signature ^ before;

  std::string command =
      std::string(KEL_EXPORTING_HOST) + " " + KEL_METERED_MODULE + " '" + text + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  long long there_fuel = -1, loaded_fuel = -1;
  unsigned long long there_change = 0, loaded_signature = 0;
  int exported = 0;
  int fields = std::fscanf(pipe, "%lld %llu %d %lld %llu", &there_fuel, &there_change, &exported,
                           &loaded_fuel, &loaded_signature);
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(fields, 5);
  EXPECT_EQ(loaded_fuel, 10000);
  EXPECT_EQ(loaded_signature, kel::abi::kInitialRuntimeSignature);
  EXPECT_GT(exported, 0) << "the exporting host exports none of the module's names";
  EXPECT_EQ(there_fuel, fuel);
  EXPECT_EQ(there_change, change);
}

} // namespace
