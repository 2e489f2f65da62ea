// Calls on several threads add into the same exported figures: the pending counters are per
// thread and every commit is one atomic update, so N calls use N times the fuel of one and
// fold N copies of its signature change.
#include "tests/metered-module/metering_support.h"
#include "tests/support/loaded_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using kel::metering::unit_challenge;
using kel::test::loaded_module;

struct Shape {
  int threads;
  int calls_per_thread;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.threads << " threads x " << s.calls_per_thread << " calls";
}

class ConcurrentCalls : public testing::TestWithParam<Shape> {};

TEST_P(ConcurrentCalls, AddIntoTheSameFigures) {
  const Shape shape = GetParam();
  const auto& module = loaded_module(KEL_METERED_MODULE);
  const kel::test::TestChallenge challenge = unit_challenge(200);
  constexpr std::uint64_t kStart = 0x5eed5eed5eed5eedULL;

  // Sets a known signature first, so the XOR below yields exactly what one call folds in.
  module.set_signature(kStart);
  std::int64_t one_call = kel::metering::fuel_of_call(module, challenge.record);
  std::uint64_t one_change = module.counters().runtime_signature ^ kStart;
  // With a zero change, the parity check at the end could not tell an odd number of calls from an
  // even one.
  ASSERT_NE(one_change, 0u);

  // All threads draw on this one budget, so it must cover every call together: running out ends
  // the process instead of returning an error. The measured call moved both figures, hence the
  // reset before any thread starts.
  constexpr std::int64_t kBudget = std::int64_t{1} << 50;
  module.set_fuel(kBudget);
  module.set_signature(kStart);
  std::atomic<int> ready{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < shape.threads; ++t)
    threads.emplace_back([&] {
      ready.fetch_add(1);
      // Spins until every thread has arrived, so that the calls overlap instead of running one
      // thread after another.
      while (ready.load() < shape.threads) {
      }
      for (int i = 0; i < shape.calls_per_thread; ++i) {
        kel_hyperparameters none{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
        static constexpr kel_callable_vtable kTable{
            {nullptr, nullptr, nullptr, nullptr, nullptr},
            [](void*, const kel_solution*) -> kel_error* { return nullptr; }};
        if (module.entry_point(&challenge.record, nullptr, &kTable, &none) != nullptr)
          failures.fetch_add(1);
      }
    });
  // The threads hold references to these locals, and the figures are final only once all have been
  // joined.
  for (auto& t : threads)
    t.join();

  int calls = shape.threads * shape.calls_per_thread;
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(kBudget - module.counters().fuel_remaining, calls * one_call);
  // Equal changes cancel in pairs under XOR: 4 x 25 = 100 calls end back at kStart, while 3 x 1 =
  // 3 calls leave one change over.
  EXPECT_EQ(module.counters().runtime_signature, calls % 2 == 0 ? kStart : kStart ^ one_change);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConcurrentCalls,
                         testing::Values(Shape{4, 25}, Shape{3, 1}, Shape{8, 7}),
                         [](const auto& info) {
                           return std::to_string(info.param.threads) + "x" +
                                  std::to_string(info.param.calls_per_thread);
                         });

} // namespace
