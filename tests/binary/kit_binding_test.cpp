// The kit's entry point bound to an algorithm other than velunder (listing_algorithm.cpp), built
// as a metered module by kel_add_module's ALGORITHM: the map reaches the algorithm in key order,
// an error value of the algorithm's own reaches the host unchanged, its failures give the panic
// error, a malformed text never reaches it, and help is the algorithm's.
#include "host/lib/module.h"
#include "tests/metered-module/metering_support.h"

#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct BindingCase {
  const char* name;
  std::optional<std::string> text;
  std::size_t deliveries;
  std::optional<std::string> error;
};

void PrintTo(const BindingCase& c, std::ostream* os) {
  *os << c.name;
}

class KitBinding : public testing::TestWithParam<BindingCase> {};

TEST_P(KitBinding, CallsTheAlgorithmWithTheMapAndReturnsWhatItReturns) {
  const BindingCase& c = GetParam();
  const kel::host::Module& module = kel::test::loaded_module(KEL_LISTING_MODULE);
  const kel::test::TestChallenge challenge = kel::metering::unit_challenge(7);
  module.reset_memory_counters();
  auto outcome =
      kel::host::call_module(module, challenge.record, c.text, kel::metering::kAmpleBudget);
  EXPECT_EQ(outcome.deliveries, c.deliveries);
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_GT(kel::metering::kAmpleBudget - outcome.after.fuel_remaining, 0) << "nothing was metered";
  // The error object, the map and the text are all released by the time the host is done.
  EXPECT_EQ(outcome.host_outstanding_bytes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Listing, KitBinding,
    testing::Values(BindingCase{"no_text", std::nullopt, 2, std::nullopt},
                    BindingCase{"accepted_text", R"({"cb": 2.06})", 2, std::nullopt},
                    BindingCase{"refused_by_the_algorithm",
                                R"({"refuse": 1, "b": [], "B": null, "a": {}})", 1,
                                "refused; keys: B a b refuse"},
                    BindingCase{"failure_in_the_algorithm", R"({"fail": true})", 1,
                                "Panic occurred calling solve_challenge"},
                    BindingCase{"malformed_text", R"({"refuse": 1,})", 0,
                                "Panic occurred calling solve_challenge"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KitBinding, HelpIsTheAlgorithms) {
  const kel::host::Module& module = kel::test::loaded_module(KEL_LISTING_MODULE);
  auto child = kel::test::run_in_child([&](int) { module.help(); });
  EXPECT_EQ(child.status(), 0);
  EXPECT_EQ(child.out, "listing: lists the keys it refuses.\n");
}

} // namespace
