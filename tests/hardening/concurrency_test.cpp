// Concurrent calls: eight threads call entry_point of the one loaded metered module at once, on
// different challenges and texts. Every delivery must be right, the memory counters must come
// back to where they started (less the texts, which the module releases without having
// counted them), the host must get back every byte, and calls whose charges do not depend on
// hash keys must add up to exactly the fuel and signature of the same calls made one at a time.
#include "host/lib/host_allocator.h"
#include "host/lib/module.h"
#include "tests/hardening/host_calls.h"
#include "tests/support/error_value.h"
#include "tests/support/loaded_module.h"
#include "tests/support/test_challenge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kel::hardening::Deliveries;
using kel::hardening::HostAllocatedText;
using kel::test::TestChallenge;

constexpr int kThreads = 8;
constexpr std::int64_t kPlenty = std::int64_t{1} << 55;

struct Call {
  std::unique_ptr<TestChallenge> challenge;
  std::optional<std::string> text;
};

const std::string& text_for(int i) {
  static const std::string kTexts[] = {"{}", std::string(kel::hardening::kNestedHyperparameters),
                                       R"({"flips":[1,2,3]})"};
  return kTexts[i % 3];
}

// Makes one call; true when it succeeded with the all-false assignment first and a satisfying
// one last.
bool call_and_check(const kel::host::Module& module, const Call& call) {
  HostAllocatedText text =
      call.text ? HostAllocatedText::from(*call.text) : HostAllocatedText::absent();
  Deliveries deliveries;
  std::string error = kel::test::take_error(
      module.entry_point(&call.challenge->record, &deliveries, &Deliveries::table(), &text.record));
  std::vector<std::uint8_t> all_false(call.challenge->record.num_variables, 0);
  return error.empty() && deliveries.count == 2 && deliveries.first == all_false &&
         call.challenge->satisfied_by(deliveries.last);
}

// Runs calls[i] on thread i % kThreads, all threads at once; returns the number of wrong calls.
int run_concurrently(const kel::host::Module& module, const std::vector<Call>& calls) {
  std::atomic<int> wrong{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    pool.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads)
        std::this_thread::yield();
      for (std::size_t i = t; i < calls.size(); i += kThreads)
        if (!call_and_check(module, calls[i])) wrong.fetch_add(1);
    });
  }
  for (auto& thread : pool)
    thread.join();
  return wrong.load();
}

std::int64_t text_bytes(const std::vector<Call>& calls) {
  std::int64_t sum = 0;
  for (const auto& c : calls)
    sum += c.text ? static_cast<std::int64_t>(c.text->size()) : 0;
  return sum;
}

TEST(ConcurrentCalls, SearchedChallengesAreSolvedAndEveryByteComesBack) {
  const auto& module = kel::test::loaded_module(KEL_MODULE_PATH);
  std::vector<Call> calls;
  for (int i = 0; i < kThreads * 40; ++i) {
    std::uint64_t n = 10 + static_cast<std::uint64_t>(i % 40);
    auto clauses = kel::hardening::planted_clauses(1000 + i, n, n * 3);
    Call call{std::make_unique<TestChallenge>(std::move(clauses), n, 77 + i), std::nullopt};
    if (i % 4 != 0) call.text = text_for(i);
    calls.push_back(std::move(call));
  }
  module.set_fuel(kPlenty);
  kel::host::reset_allocator_tally();
  const kel::host::Counters before = module.counters();

  EXPECT_EQ(run_concurrently(module, calls), 0);

  const kel::host::Counters after = module.counters();
  EXPECT_EQ(after.curr_memory_usage, before.curr_memory_usage - text_bytes(calls));
  EXPECT_GT(after.total_memory_usage, before.total_memory_usage);
  EXPECT_EQ(kel::host::allocator_tally().outstanding_bytes, 0);
}

// Unit chains: preprocessing alone solves them, no hash keys are taken, so each call charges the
// same in any thread, at any time.
std::vector<std::vector<std::int32_t>> unit_chain(int length, int extra) {
  std::vector<std::vector<std::int32_t>> clauses{{1}};
  for (int v = 2; v <= length; ++v)
    clauses.push_back({-(v - 1), v, (v % 3 == 0) ? -v + 1 : v});
  for (int e = 0; e < extra; ++e)
    clauses.push_back({length, -(e % length) - 1, e % 2 ? 1 : -1});
  return clauses;
}

TEST(ConcurrentCalls, DeterministicChargesAddUpToTheSumOfTheSameCallsOneAtATime) {
  const auto& module = kel::test::loaded_module(KEL_MODULE_PATH);
  std::vector<Call> calls;
  for (int i = 0; i < kThreads * 12; ++i) {
    int length = 2 + i % 29;
    auto challenge = std::make_unique<TestChallenge>(unit_chain(length, i % 7),
                                                     static_cast<std::uint64_t>(length + i % 5));
    Call call{std::move(challenge), std::nullopt};
    if (i % 3 != 0) call.text = text_for(i);
    calls.push_back(std::move(call));
  }

  // One at a time: the fuel and the signature change of each call.
  std::int64_t fuel_sum = 0;
  std::uint64_t signature_change = 0;
  for (const auto& call : calls) {
    module.set_fuel(kPlenty);
    const kel::host::Counters before = module.counters();
    ASSERT_TRUE(call_and_check(module, call));
    const kel::host::Counters after = module.counters();
    fuel_sum += before.fuel_remaining - after.fuel_remaining;
    signature_change ^= before.runtime_signature ^ after.runtime_signature;
  }

  module.set_fuel(kPlenty);
  kel::host::reset_allocator_tally();
  const kel::host::Counters before = module.counters();
  EXPECT_EQ(run_concurrently(module, calls), 0);
  const kel::host::Counters after = module.counters();

  ASSERT_GT(fuel_sum, 0) << "the calls are not metered";
  EXPECT_EQ(before.fuel_remaining - after.fuel_remaining, fuel_sum);
  EXPECT_EQ(before.runtime_signature ^ after.runtime_signature, signature_change);
  EXPECT_EQ(after.curr_memory_usage, before.curr_memory_usage - text_bytes(calls));
  EXPECT_EQ(kel::host::allocator_tally().outstanding_bytes, 0);
}

} // namespace
