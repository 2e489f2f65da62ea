// The sampling rules driven by a scripted generator, so that every accepted and rejected draw
// is chosen by the test.
#include "kel-challenges/src/random/sampling.h"
#include "kel-challenges/src/random/xoshiro256pp.h"

#include "kel-core/include/kel/core/failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kel::random {
namespace {

// Hands out the scripted values in order and counts what was taken; running out is a test
// failure (it would mean a rule draws more often than it should).
struct ScriptedGenerator {
  std::vector<std::uint64_t> values;
  std::size_t taken = 0;

  std::uint64_t next() {
    if (taken >= values.size()) throw std::runtime_error("script exhausted");
    return values[taken++];
  }
  std::uint64_t draw_u64() { return next(); }
  std::uint32_t draw_u32() { return static_cast<std::uint32_t>(next()); }
};

template <typename F> std::string failure_message(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.message;
  }
  return "<no failure>";
}

TEST(DrawBernoulli, ThresholdIsPTimesTwoToThe64) {
  struct Case {
    double p;
    std::uint64_t draw;
    bool expected;
  };
  const Case cases[] = {
      {0.5, 0x7FFFFFFFFFFFFFFFull, true},
      {0.5, 0x8000000000000000ull, false},
      {0.5, 0, true},
      {0.5, UINT64_MAX, false},
      {0.25, 0x3FFFFFFFFFFFFFFFull, true},
      {0.25, 0x4000000000000000ull, false},
      {0.0, 0, false},
      {1.0, UINT64_MAX, true},
      {0x1p-70, 0, true},
      {0x1p-70, 1, false},
  };
  for (const Case& c : cases) {
    ScriptedGenerator g{{c.draw}};
    EXPECT_EQ(draw_bernoulli(g, c.p), c.expected) << "p " << c.p << " draw " << c.draw;
    EXPECT_EQ(g.taken, 1u) << "exactly one draw, whatever p";
  }
}

TEST(DrawBool, TopBitOfA32BitDraw) {
  ScriptedGenerator g{{0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFF00000000ull}};
  EXPECT_TRUE(draw_bool(g));
  EXPECT_FALSE(draw_bool(g));
  EXPECT_FALSE(draw_bool(g)) << "only the 32-bit draw counts";

  // On Xoshiro256++ the 32-bit draw is the high half, so the sign is bit 63 of one step.
  Xoshiro256ppGenerator x = xoshiro_from_u64(5);
  Xoshiro256ppGenerator copy = x;
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(draw_bool(x), (copy.draw_u64() >> 63) == 1);
}

TEST(UniformIntSingle, ConservativeZoneRejectsAndRedraws) {
  struct Case {
    std::uint64_t low, high;
    std::vector<std::uint64_t> draws;
    std::uint64_t expected;
  };
  const Case cases[] = {
      // Range 1: zone 2^63 - 1, so every draw with the top bit set is rejected.
      {0, 1, {0x8000000000000000ull, UINT64_MAX, 0x7FFFFFFFFFFFFFFFull}, 0},
      {0, 1, {0}, 0},
      // Range 3: zone 2^63 + 2^62 - 1. 0x5555...55 * 3 has low half 2^64 - 1, and
      // (2^64 - 1) * 3 has low half 2^64 - 3: both rejected, though the exact rule keeps the
      // second.
      {0, 3, {0x5555555555555555ull, UINT64_MAX, 0x6000000000000000ull}, 1},
      {10, 13, {0xAAAAAAAAAAAAAAABull}, 12},
      {0, 3, {0}, 0},
      // Ranges near 2^64: the low half of v * (2^64 - k) is 2^64 - k v, so v = 1 is rejected.
      {1, UINT64_MAX, {1, 0}, 1},
      {0, UINT64_MAX, {1, 2}, 1},
  };
  for (const Case& c : cases) {
    ScriptedGenerator g{c.draws};
    EXPECT_EQ(uniform_int_single(g, c.low, c.high), c.expected) << c.low << ".." << c.high;
    EXPECT_EQ(g.taken, c.draws.size()) << "every scripted draw, the last one accepted";
  }
}

TEST(UniformIntSingle, EmptyRangeFailsWithoutDrawing) {
  for (const auto& bounds : {std::pair<std::uint64_t, std::uint64_t>{5, 5}, {6, 5}, {0, 0}}) {
    ScriptedGenerator g{};
    EXPECT_EQ(failure_message([&] { uniform_int_single(g, bounds.first, bounds.second); }),
              std::string("cannot sample empty range"));
    EXPECT_EQ(g.taken, 0u);
  }
}

TEST(UniformIntRange, ExactZoneAndRange) {
  struct Case {
    std::int32_t low, high;
    std::uint32_t range, zone;
  };
  const Case cases[] = {
      {1, 2, 1, 0xFFFFFFFFu},
      {1, 4, 3, 0xFFFFFFFEu},
      {-5, 5, 10, 0xFFFFFFFFu - 6},                  // 2^32 mod 10 = 6
      {1, 1 << 30, (1u << 30) - 1, 0xFFFFFFFFu - 4}, // 2^32 mod (2^30 - 1) = 4
      {INT32_MIN, INT32_MAX, 0xFFFFFFFFu, 0xFFFFFFFEu},
  };
  for (const Case& c : cases) {
    const UniformIntRange r = uniform_int_range(c.low, c.high);
    EXPECT_EQ(r.low, c.low);
    EXPECT_EQ(r.range, c.range) << c.low << ".." << c.high;
    EXPECT_EQ(r.zone, c.zone) << c.low << ".." << c.high;
  }
}

TEST(UniformIntRange, LowNotBelowHighFails) {
  for (const auto& bounds : {std::pair<std::int32_t, std::int32_t>{1, 1}, {2, 1}, {0, INT32_MIN}}) {
    const std::string message =
        failure_message([&] { uniform_int_range(bounds.first, bounds.second); });
    EXPECT_NE(message.find("low >= high"), std::string::npos) << message;
  }
}

TEST(SampleUniformInt, WideningMultiplyWithExactZone) {
  struct Case {
    std::int32_t low, high;
    std::vector<std::uint64_t> draws;
    std::int32_t expected;
  };
  const Case cases[] = {
      // Range 1: every draw is accepted and gives low.
      {1, 2, {0xFFFFFFFFu}, 1},
      {1, 2, {0}, 1},
      // Range 3: exactly one draw value, (2^32 - 1) / 3, is rejected.
      {1, 4, {0x55555555u, 0}, 1},
      {1, 4, {0x55555554u}, 1},
      {1, 4, {0x55555556u}, 2},
      {1, 4, {0xFFFFFFFFu}, 3},
      {1, 4, {0x55555555u, 0x55555555u, 0xAAAAAAABu}, 3},
      // Only the low 32 bits of a draw count.
      {1, 4, {0xFFFFFFFF00000000ull}, 1},
      // Negative lows and the wrapping addition at the top of the type.
      {-5, 5, {0x80000000u}, 0},
      {INT32_MIN, INT32_MAX, {0}, INT32_MIN},
      {INT32_MIN, INT32_MAX, {0xFFFFFFFFu}, INT32_MAX - 1},
  };
  for (const Case& c : cases) {
    const UniformIntRange r = uniform_int_range(c.low, c.high);
    ScriptedGenerator g{c.draws};
    EXPECT_EQ(sample_uniform_int(r, g), c.expected) << c.low << ".." << c.high;
    EXPECT_EQ(g.taken, c.draws.size()) << "every scripted draw, the last one accepted";
  }
}

} // namespace
} // namespace kel::random
