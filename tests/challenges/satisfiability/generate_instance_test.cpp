// Challenge::generate_instance: clause counts, the variable range and its failures, the draw
// order, allocation shape, and frozen digests of a few instances.
#include "host/lib/host_allocator.h"
#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/random/sampling.h"
#include "kel-challenges/src/random/xoshiro256pp.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include "kel-core/include/kel/core/failure.h"
#include "tests/challenges/satisfiability/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kel::satisfiability {
namespace {

using kel::test::seed_of;

// Track pairs the variable count with a clause ratio in thousandths, so generate(seed, 100, 4267)
// asks for 4.267 clauses per variable.
Challenge generate(const Seed& seed, std::uint64_t n, std::uint32_t ratio) {
  return Challenge::generate_instance(seed, Track{n, ratio});
}

// FNV-1a over every literal (as 4 little-endian bytes), clause by clause.
std::uint64_t digest(const Challenge& c) {
  // Clause boundaries do not enter the hash, so {1, 2}, {3} and {1}, {2, 3} give the same digest;
  // clause sizes are the concern of expect_well_formed.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const Clause& clause : c.clauses) {
    for (Literal l : clause) {
      // Shifting an unsigned copy gives the same bytes for either sign on any platform: -2 becomes
      // 0xFFFFFFFE and is hashed as FE FF FF FF.
      const std::uint32_t u = static_cast<std::uint32_t>(l);
      for (int b = 0; b < 4; ++b) {
        h ^= (u >> (8 * b)) & 0xFF;
        h *= 0x100000001B3ull;
      }
    }
  }
  return h;
}

// ASSERT_* needs a void function and leaves just this helper when it fails, so the calling test
// still runs its remaining checks.
void expect_well_formed(const Challenge& c, std::uint64_t bound) {
  for (const Clause& clause : c.clauses) {
    ASSERT_EQ(clause.size(), 3u);
    ASSERT_EQ(clause.capacity(), 3u);
    for (Literal l : clause) {
      ASSERT_NE(l, 0);
      // Widening to 64 bits before std::abs lets even INT32_MIN have a magnitude, 2147483648,
      // where the 32-bit result would overflow.
      ASSERT_LE(static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(l))), bound);
    }
  }
}

TEST(GenerateInstance, ClauseCountIsTheFloorOfVariablesTimesRatioInThousandths) {
  struct Case {
    std::uint64_t n;
    std::uint32_t ratio;
    std::size_t clauses;
  };
  // The product is cut, not rounded: 100 * 4267 / 1000 = 426.7 gives 426, and 999 * 1 / 1000 =
  // 0.999 gives no clause at all.
  const Case cases[] = {
      {100, 4267, 426}, {1000, 4267, 4267}, {50, 0, 0},   {999, 1, 0},
      {1000, 1, 1},     {1, 999, 0},        {7, 1000, 7}, {3, 100000, 300},
  };
  const Seed seed = seed_of(1, 1);
  for (const Case& c : cases) {
    Challenge challenge = generate(seed, c.n, c.ratio);
    EXPECT_EQ(challenge.clauses.size(), c.clauses) << c.n << " x " << c.ratio;
    EXPECT_EQ(challenge.num_variables, c.n);
    EXPECT_EQ(std::memcmp(challenge.seed.bytes, seed.bytes, 32), 0) << "the input seed, kept";
    expect_well_formed(challenge, c.n);
  }
}

TEST(GenerateInstance, OneVariableGivesOnlyItsTwoLiterals) {
  Challenge c = generate(seed_of(9, 3), 1, 60000);
  // 1 * 60000 / 1000 = 60 clauses hold 180 literals, and the seed is fixed, so seeing both signs
  // does not vary between runs.
  ASSERT_EQ(c.clauses.size(), 60u);
  bool seen[2] = {false, false};
  for (const Clause& clause : c.clauses) {
    for (Literal l : clause) {
      ASSERT_TRUE(l == 1 || l == -1) << l;
      seen[l > 0] = true;
    }
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

std::string failure_of(std::uint64_t n, std::uint32_t ratio) {
  // The tally is cleared on each call, so the zero-request check in the handler covers this one
  // generation and nothing before it.
  kel::host::reset_allocator_tally();
  try {
    generate(seed_of(0, 0), n, ratio);
  } catch (const Failure& f) {
    EXPECT_EQ(kel::host::allocator_tally().requests, 0) << "fails before any allocation";
    return f.message;
  }
  return "<no failure>";
}

TEST(GenerateInstance, VariableCountsThatLeaveAnEmptyRangeFail) {
  // num_variables + 1 is cut to 32 bits and read as signed: 0 and 2^31 - 1 and above (mod 2^32)
  // leave no value to draw, whatever the clause count.
  const std::uint64_t counts[] = {
      0, (1ull << 31) - 1, 1ull << 31, (1ull << 32) - 1, 1ull << 32, (1ull << 40) + (1ull << 31)};
  // The range is [1, n + 1). For n = 2^31 - 1 the upper bound becomes -2^31, for 2^32 - 1 it
  // becomes 0, and for 0 or 2^32 it becomes 1, so low is never below high.
  for (std::uint64_t n : counts) {
    // Ratio 0 asks for no clauses and would need no draw, which shows that the range is checked
    // even when nothing is to be sampled.
    for (std::uint32_t ratio : {0u, 1000u}) {
      const std::string message = failure_of(n, ratio);
      EXPECT_NE(message.find("low >= high"), std::string::npos) << n << ": " << message;
    }
  }
}

// The counts keep 9 or 10 in their low 32 bits, so the variable range is valid and the failure can
// come from the clause count alone.
TEST(GenerateInstance, ClauseCountsBeyondTheTableShapeFailBeforeDrawing) {
  // Saturated (the double product passes 2^64) and unsaturated counts above (2^63 - 1) / 3.
  const std::string saturated = failure_of(UINT64_MAX - (1ull << 32) + 10, UINT32_MAX);
  EXPECT_NE(saturated.find("shape too large"), std::string::npos) << saturated;
  // Ratio 1000 makes the clause count about 2^62; three cells per clause exceed 2^63 - 1. At 2^61
  // the cells still fit, but four bytes for each do not.
  const std::string above = failure_of((1ull << 62) + 10, 1000);
  EXPECT_NE(above.find("shape too large"), std::string::npos) << above;
  // Within the shape but not addressable as bytes: the list's capacity overflow.
  EXPECT_EQ(failure_of((1ull << 61) + 10, 1000), "capacity overflow");
}

TEST(GenerateInstance, LargestAcceptedVariableCount) {
  // n + 1 is then 2^31 - 1 = INT32_MAX, the highest exclusive bound a signed 32-bit range can
  // have. Ratio 1 keeps the instance to 2147483 clauses.
  const std::uint64_t n = (1ull << 31) - 2;
  Challenge c = generate(seed_of(4, 4), n, 1);
  ASSERT_EQ(c.clauses.size(), n / 1000);
  expect_well_formed(c, n);
  std::int64_t largest = 0;
  for (const Clause& clause : c.clauses)
    for (Literal l : clause)
      largest = std::max<std::int64_t>(largest, std::abs(std::int64_t{l}));
  // About 6.4 million draws are spread over the range, so roughly 6400 of them are expected in its
  // top thousandth.
  EXPECT_GT(largest, n - n / 1000) << "draws reach the top of the range";
}

TEST(GenerateInstance, VariableCountAbove32BitsDrawsFromItsLowHalf) {
  // The low 32 bits are 5, so variables are drawn from 1 to 5, while the clause count and the
  // stored num_variables use the full value.
  const std::uint64_t n = (1ull << 32) + 5;
  Challenge c = generate(seed_of(200, 1), n, 1);
  EXPECT_EQ(c.num_variables, n);
  ASSERT_EQ(c.clauses.size(), n / 1000);
  expect_well_formed(c, 5);
}

TEST(GenerateInstance, FewerClausesShareTheVariablesOfTheFirstOnes) {
  const Seed seed = seed_of(77, 13);
  Challenge shorter = generate(seed, 50, 2000);
  Challenge longer = generate(seed, 50, 4000);
  ASSERT_EQ(shorter.clauses.size(), 100u);
  ASSERT_EQ(longer.clauses.size(), 200u);
  // Both runs draw the same first 300 variables. The signs start after 300 variable cells in one
  // and after 600 in the other, so they come from different places in the stream.
  int sign_differences = 0;
  for (std::size_t i = 0; i < 100; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      const Literal a = shorter.clauses[i][j], b = longer.clauses[i][j];
      ASSERT_EQ(std::abs(a), std::abs(b)) << "clause " << i << " position " << j;
      sign_differences += (a != b);
    }
  }
  EXPECT_GT(sign_differences, 0) << "signs come after all variables, so they shift";
}

// The whole chain for a two-clause instance, composed from the generators: ChaCha12 on the seed,
// the low bytes of 32 words as the Xoshiro256++ seed, six variables, then six signs.
TEST(GenerateInstance, VariablesThenSignsFromTheDerivedGenerator) {
  const Seed seed = seed_of(31, 7);
  random::ChaCha12Generator chacha = random::chacha12_from_seed(seed.bytes);
  std::uint8_t derived[32];
  for (std::uint8_t& b : derived)
    b = static_cast<std::uint8_t>(chacha.draw_u32() & 0xFF);
  random::Xoshiro256ppGenerator x = random::xoshiro_from_seed(derived);
  // The upper bound is exclusive, so 11 gives the variables 1 to 10 of the instance generated
  // below.
  const random::UniformIntRange range = random::uniform_int_range(1, 11);
  Literal expected[6];
  for (Literal& v : expected)
    v = random::sample_uniform_int(range, x);
  // This must stay a second loop: drawing each sign right after its variable would consume the
  // generator in another order and change both.
  for (Literal& v : expected)
    v *= random::draw_bool(x) ? 1 : -1;

  Challenge c = generate(seed, 10, 200);
  ASSERT_EQ(c.clauses.size(), 2u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(c.clauses[i / 3][i % 3], expected[i]) << i;
}

TEST(GenerateInstance, ReservesEachTableOnceAndReleasesThemBeforeReturning) {
  kel::host::reset_allocator_tally();
  {
    Challenge c = generate(seed_of(5, 5), 100, 4267);
    // The tally is copied while the challenge is alive and before the checks below run, so it
    // shows what the returned instance still holds.
    const auto after = kel::host::allocator_tally();
    // Two tables, the clause list, one block per clause; nothing regrown.
    EXPECT_EQ(after.requests, 3 + 426);
    // Each table has 426 rows of three 4-byte cells, the list takes 24 bytes per clause, and each
    // clause block takes 12: 25560 bytes in all.
    EXPECT_EQ(after.allocated_bytes, 2 * 426 * 12 + 426 * 24 + 426 * 12);
    EXPECT_EQ(after.outstanding_bytes, 426 * 24 + 426 * 12) << "tables released";
    EXPECT_EQ(c.clauses.capacity(), 426u);
  }
  EXPECT_EQ(kel::host::allocator_tally().outstanding_bytes, 0);
}

// Frozen from this generator: any change to a stream, a rule or the draw order shows here.
TEST(GenerateInstance, FrozenDigests) {
  struct Case {
    Seed seed;
    std::uint64_t n;
    std::uint32_t ratio;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {seed_of(0, 0), 100, 4267, 17105644476962330427ull},
      {seed_of(1, 1), 1000, 4267, 4841651428687374019ull},
      {seed_of(0xA5, 0x3B), 3, 5000, 18417547145063221112ull},
      {seed_of(0xFF, 0), 123456, 4200, 18210755353649359370ull},
  };
  for (const Case& c : cases) {
    Challenge challenge = generate(c.seed, c.n, c.ratio);
    EXPECT_EQ(digest(challenge), c.digest) << c.n << " x " << c.ratio;
    // A second run from the same inputs would differ if the generator kept state from one call to
    // the next.
    Challenge again = generate(c.seed, c.n, c.ratio);
    EXPECT_EQ(digest(again), digest(challenge));
  }
}

} // namespace
} // namespace kel::satisfiability
