// What the hardening tests hand to entry_point, built on the host side: the challenges they
// share, hyperparameters texts from the host allocator, a save_solution callable that
// keeps the deliveries, and the error value's message.
#pragma once

#include "kel-binary/include/kel/host.h"
#include "tests/support/test_challenge.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel::hardening {

// A random three-literal instance with m clauses over n variables that the assignment drawn
// from `seed` satisfies (each clause keeps at least one literal true under it).
std::vector<std::vector<std::int32_t>> planted_clauses(std::uint64_t seed, std::uint64_t n,
                                                       std::uint64_t m);

// The hyperparameters record of one call. A present text is copied into a block of the host
// allocator (__kel_alloc of the running binary), which passes to the module with the call.
struct HostAllocatedText {
  kel_hyperparameters record{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
  static HostAllocatedText absent() { return {}; }
  static HostAllocatedText from(std::string_view text);
};

// The save_solution callable: keeps the number of deliveries and the first and last one.
struct Deliveries {
  int count = 0;
  std::vector<std::uint8_t> first, last;
  static const kel_callable_vtable& table();
};

inline constexpr std::string_view kPanic = "Panic occurred calling solve_challenge";

// A text with nested lists and objects, numbers, strings with escapes and a repeated key.
inline constexpr std::string_view kNestedHyperparameters =
    R"({"schedule":{"restarts":[1,2.5,{"deep":[true,null,"x\u00e9"]}],"walk":0.25},)"
    R"("name":"hardening","weights":[-1e3,0,7],"name":"again"})";

// Solved by preprocessing alone (units and the clauses they satisfy): no search, no hashed
// container, so its charges are the same in every process.
const test::TestChallenge& preprocessed_challenge();
// Small, satisfiable, and searched through at least one restart before it is solved.
const test::TestChallenge& restarting_challenge();

} // namespace kel::hardening
