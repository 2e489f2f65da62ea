// Requests too large for the module: a num_variables whose byte size is beyond the signed 64-bit
// range is refused by the module itself ("capacity overflow", the panic error, nothing left
// allocated); a large but representable one reaches the host allocator, whose memory limit
// refuses it, and the process ends in the allocation-failure handler holding nothing else.
#include "host/lib/host_allocator.h"
#include "host/lib/module.h"
#include "tests/hardening/host_calls.h"
#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"
#include "tests/support/test_challenge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using kel::test::run_in_child;

struct Oversized {
  const char* name;
  std::uint64_t num_variables;
  bool with_text;
};

std::string name_of(const testing::TestParamInfo<Oversized>& info) {
  return info.param.name;
}

void PrintTo(const Oversized& c, std::ostream* os) {
  *os << c.name;
}

class BeyondTheByteRange : public testing::TestWithParam<Oversized> {};

TEST_P(BeyondTheByteRange, FailsWithCapacityOverflowAndLeavesNothing) {
  const auto& module = kel::test::loaded_module(KEL_MODULE_PATH);
  kel::test::TestChallenge challenge({}, GetParam().num_variables);
  std::optional<std::string> text;
  if (GetParam().with_text) text = std::string(kel::hardening::kNestedHyperparameters);
  auto run = run_in_child([&](int fd) {
    module.reset_memory_counters();
    auto outcome = kel::host::call_module(module, challenge.record, text, std::int64_t{1} << 40);
    // The current count is read once the error object has been released too.
    kel::test::write_all(fd, outcome.error.value_or("success") + "|" +
                                 std::to_string(outcome.deliveries) + "|" +
                                 std::to_string(outcome.host_outstanding_bytes) + "|" +
                                 std::to_string(module.counters().curr_memory_usage));
  });
  ASSERT_TRUE(run.exited && run.exit_code == 0) << run.err;
  std::int64_t text_bytes = text ? static_cast<std::int64_t>(text->size()) : 0;
  EXPECT_EQ(run.report,
            std::string(kel::hardening::kPanic) + "|0|0|" + std::to_string(-text_bytes));
  EXPECT_NE(run.err.find("capacity overflow"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    NumVariables, BeyondTheByteRange,
    testing::Values(Oversized{"TwoTo63", std::uint64_t{1} << 63, false},
                    Oversized{"TwoTo63WithText", std::uint64_t{1} << 63, true},
                    Oversized{"TwoTo63Plus1", (std::uint64_t{1} << 63) + 1, false},
                    Oversized{"TwoTo64Minus1WithText", ~std::uint64_t{0}, true}),
    name_of);

// Reported from the child's exit handlers, after the allocation-failure handler has run.
int report_fd = -1;
const kel::host::Module* reporting_module = nullptr;

void report_at_exit() {
  auto tally = kel::host::allocator_tally();
  auto counters = reporting_module->counters();
  kel::test::write_all(report_fd, std::to_string(tally.outstanding_bytes) + " " +
                                      std::to_string(counters.curr_memory_usage) + " " +
                                      std::to_string(counters.total_memory_usage));
}

class WithinTheByteRange : public testing::TestWithParam<Oversized> {};

TEST_P(WithinTheByteRange, ReachesTheAllocatorWhoseLimitRefusesIt) {
  const auto& module = kel::test::loaded_module(KEL_MODULE_PATH);
  const std::uint64_t n = GetParam().num_variables;
  kel::test::TestChallenge challenge({{1, 2}, {-1, 2}}, n);
  std::optional<std::string> text;
  if (GetParam().with_text) text = std::string(kel::hardening::kNestedHyperparameters);
  auto run = run_in_child([&](int fd) {
    report_fd = fd;
    reporting_module = &module;
    std::atexit(report_at_exit);
    kel::host::set_memory_limit(std::int64_t{1} << 30);
    module.reset_memory_counters();
    auto outcome = kel::host::call_module(module, challenge.record, text, std::int64_t{1} << 40);
    std::printf("returned: %s\n", outcome.error.value_or("success").c_str());
    std::_Exit(0);
  });
  ASSERT_TRUE(run.exited && run.exit_code == 3) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kel: the host refused an allocation of " + std::to_string(n) +
                         " bytes (alignment 1)\n");
  // The refused request is counted by the module but held by no one: what the host still has
  // out is exactly the module's current count less the refused request, plus the text (released
  // by the module, never counted up). Without a text that is nothing at all.
  std::int64_t outstanding = 0, curr = 0, total = 0;
  ASSERT_EQ(std::sscanf(run.report.c_str(), "%ld %ld %ld", &outstanding, &curr, &total), 3)
      << run.report;
  std::int64_t text_bytes = text ? static_cast<std::int64_t>(text->size()) : 0;
  EXPECT_EQ(outstanding, curr - static_cast<std::int64_t>(n) + text_bytes);
  EXPECT_GE(total, static_cast<std::int64_t>(n));
  if (!text) EXPECT_EQ(run.report, "0 " + std::to_string(n) + " " + std::to_string(n));
}

INSTANTIATE_TEST_SUITE_P(NumVariables, WithinTheByteRange,
                         testing::Values(Oversized{"TwoTo40", std::uint64_t{1} << 40, false},
                                         Oversized{"TwoTo40WithText", std::uint64_t{1} << 40, true},
                                         Oversized{"TwoTo62", std::uint64_t{1} << 62, false}),
                         name_of);

} // namespace
