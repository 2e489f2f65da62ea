// The counting build of `make profile`, on the probe library: every block's runs go into its
// unit's table, by position, and nothing is charged or committed.
#include "tests/metered-module/metering_support.h"

#include "runtime/include/kel/runtime/abi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

using kel::abi::RunFunction;
using kel::abi::RunUnit;
using kel::metering::Probe;

constexpr std::uint64_t kStartSignature = 0xfeedfacecafebeefULL;

const RunFunction* runs_of(const Probe& probe, std::string_view name) {
  auto* run_units = reinterpret_cast<void (*)(const RunUnit* const**, const RunUnit* const**)>(
      probe.symbol(KEL_ABI_RUN_UNITS));
  if (run_units == nullptr) return nullptr;
  const RunUnit* const* begin = nullptr;
  const RunUnit* const* end = nullptr;
  run_units(&begin, &end);
  for (const RunUnit* const* unit = begin; unit != end; ++unit)
    for (std::uint64_t i = 0; i < (*unit)->function_count; ++i)
      if ((*unit)->functions[i].name == name) return &(*unit)->functions[i];
  return nullptr;
}

// What one call adds to each entry of `function`'s table.
std::vector<std::uint64_t> runs_added(const Probe& probe, const RunFunction& function,
                                      const char* name, std::uint64_t arg) {
  const std::uint64_t entries = function.blocks + function.edges;
  std::vector<std::uint64_t> before(function.runs, function.runs + entries);
  probe.call(name, arg);
  std::vector<std::uint64_t> added(entries);
  for (std::uint64_t i = 0; i < entries; ++i)
    added[i] = function.runs[i] - before[i];
  return added;
}

TEST(CountingBuild, CountsTheRunsOfEveryBlockAndChargesNothing) {
  const Probe probe(KEL_PROBE_COUNT);
  const RunFunction* loop = runs_of(probe, "probe_loop");
  ASSERT_NE(loop, nullptr);
  ASSERT_GE(loop->blocks, 3u);
  probe.set_fuel(1000);
  probe.set_signature(kStartSignature);
  // The entry block runs once a call; the loop's body (unrolled as the optimiser likes) as
  // often as n passes take, ten times as often for ten times the passes.
  const std::vector<std::uint64_t> short_run = runs_added(probe, *loop, "probe_loop", 40);
  const std::vector<std::uint64_t> long_run = runs_added(probe, *loop, "probe_loop", 400);
  EXPECT_EQ(short_run[0], 1u);
  EXPECT_EQ(long_run[0], 1u);
  const std::uint64_t busiest = *std::max_element(short_run.begin(), short_run.end());
  EXPECT_GE(busiest, 40u / 8);
  EXPECT_EQ(*std::max_element(long_run.begin(), long_run.end()), 10 * busiest);
  // Calls and unwinding are counted too; nothing reaches the budget or the signature.
  const RunFunction* caught = runs_of(probe, "probe_catch");
  ASSERT_NE(caught, nullptr);
  const std::vector<std::uint64_t> added = runs_added(probe, *caught, "probe_catch", 12);
  EXPECT_EQ(added[0], 1u);
  EXPECT_NE(std::find(added.begin(), added.end(), 12u), added.end()); // twelve tries
  EXPECT_NE(std::find(added.begin(), added.end(), 6u), added.end());  // six of them caught
  EXPECT_EQ(probe.fuel(), 1000);
  EXPECT_EQ(probe.signature(), kStartSignature);
}

} // namespace
