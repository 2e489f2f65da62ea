/*
 * Checks the two steps that turn a break count into an integer weight: picking the constants for a
 * longest clause length, then building a table with one entry for each break count from 0 to
 * max_break. Expected weights are recomputed here in doubles from the defining function f, so the
 * table is held against a second calculation. The remaining tests pin its two limits: far entries
 * stop at 1, and the top weight times the longest clause stays below 2^63.
 */
#include "kel-algorithms/src/satisfiability/breakweight/distribution.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kel::breakweight {
namespace {

TEST(PublishedDistribution, RowOfTheLongestClauseAndTheEndRowsBeyond) {
  struct Case {
    std::uint64_t longest;
    Form form;
    double cb;
  };
  const Case cases[] = {
      {2, Form::polynomial, 2.06}, {3, Form::polynomial, 2.06},    {4, Form::exponential, 2.85},
      {5, Form::exponential, 3.7}, {6, Form::exponential, 5.1},    {7, Form::exponential, 5.4},
      {8, Form::exponential, 5.4}, {1000, Form::exponential, 5.4},
  };
  for (const Case& k : cases) {
    const Distribution d = published_distribution(k.longest);
    EXPECT_EQ(d.form, k.form) << k.longest;
    EXPECT_EQ(d.cb, k.cb) << k.longest;
    // eps enters only the polynomial f, (eps + b)^-cb, so it is left unchecked for the exponential
    // rows.
    if (d.form == Form::polynomial) EXPECT_EQ(d.eps, 0.9) << k.longest;
  }
}

// The weights follow f: each is f(b) / f(largest) of the top weight, to within rounding.
TEST(BreakWeights, ProportionalToFWithTheTopWeightAtTheLargest) {
  struct Case {
    Distribution d;
    std::uint64_t max_break;
    std::uint64_t longest;
    double top;
    bool increasing; // f grows with b (cb below 1 in the exponential form)
  };
  const Case cases[] = {
      {{Form::polynomial, 2.06, 0.9}, 40, 3, std::ldexp(1.0, 61), false},
      {{Form::polynomial, 0.5, 2.0}, 10, 4, std::ldexp(1.0, 60), false},
      {{Form::exponential, 3.7, 0.0}, 30, 5, std::ldexp(1.0, 60), false},
      {{Form::exponential, 0.5, 0.0}, 20, 9, std::ldexp(1.0, 59), true},
      {{Form::exponential, 1.0, 0.0}, 5, 2, std::ldexp(1.0, 61), false}, // uniform
  };
  for (const Case& k : cases) {
    const Vec<std::uint64_t> w = break_weights(k.d, k.max_break, k.longest);
    ASSERT_EQ(w.size(), k.max_break + 1);
    const auto f = [&](double b) {
      return k.d.form == Form::polynomial ? std::pow(k.d.eps + b, -k.d.cb) : std::pow(k.d.cb, -b);
    };
    // With cb = 0.5 the exponential f is 2^b, so the top weight 2^59 sits at b = 20 and b = 0 gets
    // 2^39. In the other cases f falls or stays flat, and b = 0 holds the top.
    const double largest = k.increasing ? f(static_cast<double>(k.max_break)) : f(0);
    EXPECT_EQ(static_cast<double>(w[k.increasing ? k.max_break : 0]), k.top);
    for (std::uint64_t b = 0; b <= k.max_break; ++b) {
      const double expected = k.top * f(static_cast<double>(b)) / largest;
      if (expected < 0.5) {
        EXPECT_EQ(w[b], 1u) << b; // raised: never ruled out
      } else {
        // Half a unit covers rounding to an integer. The relative part covers double error, since
        // weights near 2^61 lie past 2^53, where doubles stop holding every integer.
        EXPECT_NEAR(static_cast<double>(w[b]), expected, 0.5 + expected * 1e-12) << b;
      }
    }
    // A clause of `longest` literals at the top weight sums below 2^63.
    EXPECT_LT(k.top * static_cast<double>(k.longest), std::ldexp(1.0, 63));
  }
}

// For 7 literals the top weight is 2^60, and 5.4^-b loses about 2.43 bits a step: b = 20 leaves
// about 2^11, while b = 40 would round to 0.
TEST(BreakWeights, FarBreakCountsAreRaisedToOne) {
  const Vec<std::uint64_t> w = break_weights({Form::exponential, 5.4, 0.0}, 60, 7);
  EXPECT_GT(w[20], 1u);
  EXPECT_EQ(w[40], 1u);
  EXPECT_EQ(w[60], 1u);
}

TEST(BreakWeights, ConstantsBeyondTheDoubleRangeGiveTheLeastWeightEverywhere) {
  // f(b) underflows to 0 for every b: (1e10 + b)^-1e308, and 1e308^-b past b = 0.
  const Vec<std::uint64_t> polynomial = break_weights({Form::polynomial, 1e308, 1e10}, 5, 3);
  for (std::uint64_t b = 0; b <= 5; ++b)
    EXPECT_EQ(polynomial[b], 1u) << b;
  const Vec<std::uint64_t> exponential = break_weights({Form::exponential, 1e308, 0.0}, 5, 3);
  EXPECT_EQ(exponential[0], std::uint64_t{1} << 61);
  for (std::uint64_t b = 1; b <= 5; ++b)
    EXPECT_EQ(exponential[b], 1u) << b;
}

TEST(BreakWeights, TopWeightShrinksWithTheLongestClause) {
  // The largest power of two with longest * top below 2^63.
  const std::uint64_t cases[][2] = {{1, 62}, {2, 61}, {3, 61},      {4, 60},
                                    {7, 60}, {8, 59}, {100000, 46}, {std::uint64_t{1} << 32, 30}};
  // A max_break of 0 leaves one entry, the top weight itself. 3 * 2^61 is below 2^63 but 4 * 2^61
  // equals it, so length 4 drops to 2^60.
  for (const auto& k : cases) {
    const Vec<std::uint64_t> w = break_weights({Form::polynomial, 2.06, 0.9}, 0, k[0]);
    EXPECT_EQ(w[0], std::uint64_t{1} << k[1]) << k[0];
  }
}

} // namespace
} // namespace kel::breakweight
