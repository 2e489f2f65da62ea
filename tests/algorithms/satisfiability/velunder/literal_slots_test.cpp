// The solver's own clause arithmetic: literal slots in 64 bits and the gap code of long clauses.
#include "kel-algorithms/src/satisfiability/velunder/solver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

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

std::vector<std::int32_t> round_trip(const std::vector<std::int32_t>& literals) {
  Vec<std::uint8_t> code;
  append_gap_code(code, literals.data(), literals.size());
  GapReader reader(code.data());
  std::vector<std::int32_t> back;
  for (std::size_t i = 0; i < literals.size(); ++i)
    back.push_back(reader.next());
  return back;
}

TEST(GapCode, RoundTripsEveryLiteralOrder) {
  const std::vector<std::vector<std::int32_t>> lists = {
      {5},
      {-3, 7},
      {INT32_MIN, INT32_MAX, INT32_MIN, 1, -1},
      {9, 8, 7, -7, -8, -9},
  };
  for (const auto& list : lists)
    EXPECT_EQ(round_trip(list), list);
  std::mt19937 rng(3);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::int32_t> list(1 + rng() % 300);
    for (auto& l : list)
      l = static_cast<std::int32_t>(rng());
    EXPECT_EQ(round_trip(list), list);
  }
}

// A sorted clause with small gaps, the shape of a learned clause, takes one byte a literal.
TEST(GapCode, SortedSmallGapsTakeAByteALiteral) {
  std::vector<std::int32_t> sorted;
  for (std::int32_t l = -1000; l <= 1000; l += 7)
    if (l != 0) sorted.push_back(l);
  Vec<std::uint8_t> code;
  append_gap_code(code, sorted.data(), sorted.size());
  EXPECT_EQ(code.size(), sorted.size() + 1); // the first literal, -1000, takes two
}

} // namespace
} // namespace kel::velunder
