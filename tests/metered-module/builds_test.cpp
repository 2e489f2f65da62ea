// A module built every way its figures must not depend on, against the register form (the pass
// before chord counters): velunder's shipped build with the committed profile, the chord form
// with an empty profile (the static estimates choose), with a stale and wrong one, with every
// charge point a counter and every countable loop counted, and the rmw form; breakweight's
// shipped build and its build with every counter. On every challenge and at every budget each
// build returns with the same fuel left and signature, or ends the process at the same commit
// with the same line; calls that unwind to entry_point's guard and errors included. The
// binary stands in for the system's random source (meter/profile/fixed_random_source.cpp), so
// that every build in every child takes the same hash keys and a search charges the same in all.
#include "tests/hardening/host_calls.h"
#include "tests/metered-module/metering_support.h"
#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"
#include "tests/support/test_challenge.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

using kel::hardening::planted_clauses;
using kel::metering::kAmpleBudget;
using kel::test::loaded_module;
using kel::test::run_in_child;
using kel::test::TestChallenge;

constexpr std::uint64_t kStartSignature = 0x0123456789abcdefULL;

struct Build {
  const char* name;
  const char* path;
};

// A module's builds and the one they are held to.
struct Family {
  Build reference;
  std::vector<Build> builds;
};

const Family kVelunder{{"register", KEL_REGISTER_MODULE},
                       {{"chord with the committed profile", KEL_METERED_MODULE},
                        {"chord with an empty profile", KEL_STATIC_MODULE},
                        {"chord with a stale profile", KEL_STALE_MODULE},
                        {"chord with every counter", KEL_EVERY_MODULE},
                        {"rmw", KEL_RMW_MODULE}}};
const Family kBreakweight{{"register", KEL_BREAKWEIGHT_REGISTER_MODULE},
                          {{"chord with the committed profile", KEL_BREAKWEIGHT_MODULE},
                           {"chord with every counter", KEL_BREAKWEIGHT_EVERY_MODULE}}};

const kel_challenge& units(std::uint64_t n) {
  static std::map<std::uint64_t, std::unique_ptr<TestChallenge>> made;
  auto& slot = made[n];
  if (!slot) slot = std::make_unique<TestChallenge>(kel::metering::unit_challenge(n));
  return slot->record;
}

const kel_challenge& planted(std::uint64_t n, std::uint64_t m) {
  static std::map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<TestChallenge>> made;
  auto& slot = made[{n, m}];
  if (!slot) slot = std::make_unique<TestChallenge>(planted_clauses(n * 7 + m, n, m), n, n);
  return slot->record;
}

// A literal beyond the variables: preprocessing fails after the first delivery.
const kel_challenge& out_of_range() {
  static const TestChallenge c({{1, 2, 7}, {-1, 2, 3}, {3}}, 3);
  return c.record;
}

struct Case {
  const char* name;
  const Family* family;
  const kel_challenge& (*challenge)();
  std::optional<std::string> text;
  // The error the call returns, or "no error": the failure paths are covered too.
  std::string_view error = "no error";
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// One call from kStartSignature with `budget`, in a child: the exit status, what it printed, and
// after a normal return the fuel left, the signature and the error.
std::string outcome_of(const Build& build, const Case& c, std::int64_t budget) {
  const kel::host::Module& module = loaded_module(build.path);
  auto child = run_in_child([&](int report) {
    module.set_signature(kStartSignature);
    auto out = kel::host::call_module(module, c.challenge(), c.text, budget);
    kel::test::write_all(report, std::to_string(out.after.fuel_remaining) + " " +
                                     std::to_string(out.after.runtime_signature) + " " +
                                     out.error.value_or("no error"));
  });
  return std::to_string(child.status()) + "|" + child.out + "|" + child.report;
}

class ModuleBuilds : public testing::TestWithParam<Case> {};

TEST_P(ModuleBuilds, AgreeWithTheRegisterFormAtEveryBudget) {
  const Case& c = GetParam();
  const Build& reference = c.family->reference;
  const std::string whole = outcome_of(reference, c, kAmpleBudget);
  ASSERT_EQ(whole.substr(0, 2), "0|") << whole;
  ASSERT_NE(whole.find(c.error), std::string::npos) << whole;
  // Two children, the same figures: the keys are the same in every child.
  ASSERT_EQ(outcome_of(reference, c, kAmpleBudget), whole);
  const std::int64_t total = kAmpleBudget - std::stoll(whole.substr(whole.rfind('|') + 1));
  ASSERT_GT(total, 100);
  for (const Build& build : c.family->builds)
    ASSERT_EQ(outcome_of(build, c, kAmpleBudget), whole) << build.name;

  std::set<std::int64_t> budgets{-1, 0, 1, total - 1, total};
  for (int k = 1; k < 16; ++k)
    budgets.insert(total * k / 16 - (k % 2));
  int exhausted = 0;
  for (std::int64_t budget : budgets) {
    const std::string expected = outcome_of(reference, c, budget);
    exhausted += expected.substr(0, 3) == "87|";
    for (const Build& build : c.family->builds)
      EXPECT_EQ(outcome_of(build, c, budget), expected) << build.name << ", budget " << budget;
  }
  EXPECT_GE(exhausted, 16) << "the budgets end the call at too few points";
}

const kel_challenge& units_1() {
  return units(1);
}
const kel_challenge& units_17() {
  return units(17);
}
const kel_challenge& units_40() {
  return units(40);
}
const kel_challenge& units_300() {
  return units(300);
}
const kel_challenge& restarting() {
  return kel::hardening::restarting_challenge().record;
}
const kel_challenge& planted_300() {
  return planted(300, 1200);
}
const kel_challenge& planted_2000() {
  return planted(2000, 8200);
}

INSTANTIATE_TEST_SUITE_P(
    Velunder, ModuleBuilds,
    testing::Values(
        Case{"units_1", &kVelunder, units_1, std::nullopt},
        Case{"units_17", &kVelunder, units_17, std::nullopt},
        Case{"units_300_with_text", &kVelunder, units_300,
             std::string(kel::hardening::kNestedHyperparameters)},
        Case{"restarting", &kVelunder, restarting, std::nullopt},
        Case{"searched_300", &kVelunder, planted_300, std::string("{}")},
        Case{"searched_2000", &kVelunder, planted_2000, std::nullopt},
        // The guard's panic path: a failure unwinds from the intake, or from preprocessing.
        Case{"unwinds_from_the_intake", &kVelunder, units_40, std::string(R"({"a": [1, 2)"),
             kel::hardening::kPanic},
        Case{"unwinds_from_preprocessing", &kVelunder, out_of_range, std::nullopt,
             kel::hardening::kPanic}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Breakweight, ModuleBuilds,
    testing::Values(Case{"units_17", &kBreakweight, units_17, std::nullopt},
                    Case{"restarting", &kBreakweight, restarting, std::nullopt},
                    Case{"searched_300_with_settings", &kBreakweight, planted_300,
                         std::string(R"({"cb": 2.5, "eps": 0.5})")},
                    Case{"searched_2000", &kBreakweight, planted_2000, std::nullopt},
                    Case{"unwinds_from_the_intake", &kBreakweight, units_40,
                         std::string(R"({"a": [1, 2)"), kel::hardening::kPanic},
                    // breakweight's own error value for a literal beyond the variables.
                    Case{"refuses_a_literal", &kBreakweight, out_of_range, std::nullopt,
                         "out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
