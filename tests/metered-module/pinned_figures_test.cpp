// velunder's figures, pinned: for a few calls whose course depends on nothing but the challenge,
// the fuel, the signature, the three memory counters, the host allocator's tally and every
// delivery, at an ample budget, at a budget of exactly the call's fuel, and at one less.
//
// Every block's signature constant derives from its function's symbol and its place in it, and
// every charge from the code the pass sees after inlining: renaming a metered function, moving a
// type that its symbol names into another namespace, or putting a function between the guard
// and the solver moves these figures even when the module still solves everything. A change
// meant to move them updates this table, and says so.
//
// The calls take no hash keys' work: one challenge is solved by preprocessing alone, the others
// by fewer search steps than it takes to record a learned clause, so the figures are the same in
// every process.
#include "tests/metered-module/metering_support.h"

#include "host/lib/host_allocator.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include "tests/support/child_process.h"
#include "tests/support/loaded_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using kel::metering::kAmpleBudget;
using kel::satisfiability::Challenge;
using kel::satisfiability::Clause;
using kel::satisfiability::Seed;
using kel::test::loaded_module;
using kel::test::run_in_child;
using kel::test::write_all;

constexpr std::uint64_t kStartSignature = 0x0123456789abcdefULL;

// Preprocessing forces every clause away: units, a unit reached by removing a repeated literal,
// one reached by removing a false literal, a tautology and a clause a unit satisfies.
Challenge forced_by_preprocessing() {
  Challenge c;
  const std::vector<std::vector<std::int32_t>> clauses = {
      {4}, {-7}, {2, 2}, {7, -9}, {3, -3, 5}, {4, 11, -12}, {-1, 1}, {-9, 6, -9}, {10}, {12, 12}};
  for (const auto& clause : clauses)
    c.clauses.push(Clause::from(clause.data(), clause.size()));
  for (int i = 0; i < 32; ++i)
    c.seed.bytes[i] = static_cast<std::uint8_t>(0x5a ^ i);
  c.num_variables = 12;
  return c;
}

// 60 variables at ratio 3000: 94 search steps.
Challenge searched() {
  Seed seed{};
  seed.bytes[0] = 3;
  seed.bytes[5] = 0x42;
  return Challenge::generate_instance(seed, {60, 3000});
}

// 80 variables at ratio 3500 and one clause of 16 literals, which the solver watches as a long
// clause: 77 search steps.
Challenge searched_with_a_long_clause() {
  Seed seed{};
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(i * 11);
  Challenge c = Challenge::generate_instance(seed, {80, 3500});
  std::int32_t literals[16];
  for (int i = 0; i < 16; ++i)
    literals[i] = (i % 2 == 0 ? 1 : -1) * (3 * i + 2);
  c.clauses.push(Clause::from(literals, 16));
  return c;
}

// FNV-1a of the assignment's bytes.
std::uint64_t digest(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Every delivery as "length:digest", in order.
kel_error* record_delivery(void* context, const kel_solution* solution) noexcept {
  auto* deliveries = static_cast<std::string*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  char entry[48];
  std::snprintf(entry, sizeof entry, "%s%llu:%016llx", deliveries->empty() ? "" : " ",
                static_cast<unsigned long long>(solution->variables.len),
                static_cast<unsigned long long>(digest(bytes, solution->variables.len)));
  *deliveries += entry;
  return nullptr;
}
constexpr kel_callable_vtable kRecordingTable{{}, record_delivery};

// One call from kStartSignature and zeroed memory counters, described as one line: fuel left,
// signature, the module's memory counters after the call, the host allocator's tally once the
// error value (if any) was released, the error with the charge of its release, the deliveries.
std::string call_and_describe(const kel::host::Module& module, const Challenge& challenge,
                              const std::optional<std::string>& text, std::int64_t budget) {
  module.set_signature(kStartSignature);
  module.reset_memory_counters();
  kel::host::reset_allocator_tally();
  kel_hyperparameters record{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
  if (text) {
    record = {text->size(), static_cast<std::uint8_t*>(__kel_alloc(text->size(), 1)), text->size()};
    std::memcpy(record.ptr, text->data(), text->size());
  }
  std::string deliveries;
  module.set_fuel(budget);
  kel_error* error =
      module.entry_point(&challenge.record(), &deliveries, &kRecordingTable, &record);
  const kel::host::Counters after = module.counters();
  std::string message = "none";
  if (error != nullptr) {
    // Reading and releasing the error object is module code too, metered apart from the call.
    module.set_fuel(kAmpleBudget);
    const char* ptr = nullptr;
    std::size_t len = 0;
    error->vtable->message(error, &ptr, &len);
    message = "'" + std::string(ptr, len) + "'";
    error->vtable->release(error);
    const kel::host::Counters released = module.counters();
    message += " (read and released for " + std::to_string(kAmpleBudget - released.fuel_remaining) +
               " fuel, signature " + std::to_string(released.runtime_signature) + ")";
  }
  const kel::host::AllocatorTally tally = kel::host::allocator_tally();
  return "fuel_left=" + std::to_string(after.fuel_remaining) +
         " signature=" + std::to_string(after.runtime_signature) +
         " memory=" + std::to_string(after.total_memory_usage) + "/" +
         std::to_string(after.curr_memory_usage) + "/" + std::to_string(after.max_memory_usage) +
         " host=" + std::to_string(tally.allocated_bytes) + "/" +
         std::to_string(tally.outstanding_bytes) + " error=" + message +
         " deliveries=" + deliveries;
}

struct PinnedCall {
  const char* name;
  Challenge (*challenge)();
  std::optional<std::string> text;
  std::int64_t fuel;
  // Everything after "fuel_left=N " for a call with the budget `fuel` or more.
  std::string figures;
  // The signature printed when the budget is one less than `fuel`.
  std::uint64_t exhausted_signature;
};

void PrintTo(const PinnedCall& c, std::ostream* os) {
  *os << c.name;
}

class PinnedFigures : public testing::TestWithParam<PinnedCall> {};

TEST_P(PinnedFigures, AreThoseOfTheTableAtAmpleExactAndShortBudgets) {
  const PinnedCall& pinned = GetParam();
  const kel::host::Module& module = loaded_module(KEL_METERED_MODULE);
  const Challenge challenge = pinned.challenge();
  auto run = [&](std::int64_t budget) {
    return run_in_child([&](int report) {
      write_all(report, call_and_describe(module, challenge, pinned.text, budget));
    });
  };

  auto ample = run(kAmpleBudget);
  EXPECT_EQ(ample.status(), 0);
  EXPECT_EQ(ample.report,
            "fuel_left=" + std::to_string(kAmpleBudget - pinned.fuel) + " " + pinned.figures);

  auto exact = run(pinned.fuel);
  EXPECT_EQ(exact.status(), 0);
  EXPECT_EQ(exact.out, "");
  EXPECT_EQ(exact.report, "fuel_left=0 " + pinned.figures);

  auto short_by_one = run(pinned.fuel - 1);
  EXPECT_EQ(short_by_one.status(), 87);
  EXPECT_EQ(short_by_one.out, kel::metering::signature_line(pinned.exhausted_signature));
  EXPECT_EQ(short_by_one.report, "");
}

const std::string kText =
    R"({"note": "ignored", "list": [1, 2.5, "three", null], "z": {"a": true}})";
const std::string kMalformedText = R"({"cb": 2.06,})";

INSTANTIATE_TEST_SUITE_P(
    Velunder, PinnedFigures,
    testing::Values(
        PinnedCall{"forced_by_preprocessing", forced_by_preprocessing, std::nullopt, 3485,
                   "signature=15192608413610819918 memory=676/0/584 host=676/0 error=none "
                   "deliveries=12:5467b0da1d106495 12:ae6f2a3f8b991ba5",
                   16282588909175504825ULL},
        PinnedCall{"searched", searched, std::nullopt, 215830,
                   "signature=14200946191547606288 memory=27444/0/12996 host=27444/0 error=none "
                   "deliveries=60:f87b38c6cf34ac55 60:6549e6ba1abe82e5",
                   17740375824720010215ULL},
        PinnedCall{"searched_with_a_long_clause_and_a_text", searched_with_a_long_clause, kText,
                   328917,
                   "signature=665058769856179153 memory=53539/-70/31237 host=53609/0 error=none "
                   "deliveries=80:f14b84b8290b8965 80:982994b4a24ef78a",
                   15997830280232035993ULL},
        PinnedCall{"malformed_text", searched, kMalformedText, 1246,
                   "signature=16830862570134814622 memory=616/57/322 host=629/0 "
                   "error='Panic occurred calling solve_challenge' (read and released for 30 "
                   "fuel, signature 10854143851599555242) deliveries=",
                   906230399985410436}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
