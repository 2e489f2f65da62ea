// The solver's own clause arithmetic: literal slots in 64 bits.
#include "kel-algorithms/src/satisfiability/velunder/solver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace kel::velunder {
namespace {

// With 2^31 variables or more, 2v + 2 passes 2^32: the slots of the literal -2^31 (variable
// 2^31 - 1) and the end of its occurrence lists must not wrap to the start of the table.
TEST(LiteralSlots, StayExactAtTheLargestVariables) {
  struct Case {
    std::int32_t literal;
    std::uint64_t slot;
  };
  const Case cases[] = {
      {1, 0},
      {-1, 1},
      {INT32_MAX, 2 * std::uint64_t{INT32_MAX - 1}},
      {-INT32_MAX, 2 * std::uint64_t{INT32_MAX - 1} + 1},
      {INT32_MIN, 2 * std::uint64_t{INT32_MAX} + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slot_of(c.literal), c.slot) << c.literal;
  }
  const std::uint32_t last = variable_of(INT32_MIN);
  EXPECT_EQ(last, std::uint32_t{INT32_MAX});
  // The flip reads start[2v + 2], the end of the variable's negative list.
  EXPECT_EQ(positive_slot(last) + 2, std::uint64_t{1} << 32);
}

} // namespace
} // namespace kel::velunder
