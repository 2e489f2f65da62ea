// The comparison statistics against values worked out by hand (each case says how), and the
// symmetries that any swap of the two solvers must keep.
#include "host/comparison_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace kel::host {
namespace {

Attempt solved(double value) {
  return {true, value};
}
Attempt unsolved() {
  return {false, 0};
}

TEST(ComparisonStats, Par2) {
  // Limit 10: 1.5 + 4 + 2*10 + 10 + 2*10 = 55.5 over 5 challenges, a mean of 11.1. What an
  // unsolved attempt took is never counted.
  const std::vector<Attempt> attempts = {
      solved(1.5), solved(4), {false, 3}, solved(10), unsolved()};
  const std::optional<Par2> score = par2_score(attempts, 10);
  ASSERT_TRUE(score);
  EXPECT_DOUBLE_EQ(score->total, 55.5);
  EXPECT_DOUBLE_EQ(score->mean, 11.1);
  // On fuel: budget 10^9, one solved at 2.5*10^8, one not: 2.5e8 + 2e9 = 2.25e9, mean 1.125e9.
  const std::optional<Par2> fuel = par2_score({solved(2.5e8), unsolved()}, 1e9);
  ASSERT_TRUE(fuel);
  EXPECT_DOUBLE_EQ(fuel->total, 2.25e9);
  EXPECT_DOUBLE_EQ(fuel->mean, 1.125e9);
  // Without a limit there is nothing to penalise by.
  EXPECT_FALSE(par2_score(attempts, 0));
  EXPECT_FALSE(par2_score(attempts, INFINITY));
  EXPECT_FALSE(par2_score({}, 10));
}

TEST(ComparisonStats, TwoSidedBinomialP) {
  struct Case {
    std::uint64_t a, b;
    double p;
    const char* by_hand;
  };
  const Case cases[] = {
      {0, 0, 1, "nothing to test"},
      {0, 1, 1, "2 * 1/2, capped at 1"},
      {0, 6, 0.03125, "2 * C(6,0) / 2^6 = 2/64"},
      {1, 5, 0.21875, "2 * (C(6,0) + C(6,1)) / 2^6 = 14/64"},
      {3, 3, 1, "2 * 42/64, capped at 1"},
      {2, 10, 0.03857421875, "2 * (1 + 12 + 66) / 2^12 = 158/4096"},
      {0, 10, 0.001953125, "2 / 2^10"},
      {8, 1, 0.0390625, "2 * (1 + 9) / 2^9 = 20/512"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(two_sided_binomial_p(c.a, c.b), c.p, 1e-12)
        << c.a << ", " << c.b << ": " << c.by_hand;
    EXPECT_DOUBLE_EQ(two_sided_binomial_p(c.a, c.b), two_sided_binomial_p(c.b, c.a));
  }
  // Past the range of 2^-n: 2 * 2^-2000 is far below any double, and an even split stays 1.
  EXPECT_EQ(two_sided_binomial_p(0, 2000), 0);
  EXPECT_EQ(two_sided_binomial_p(1000, 1000), 1);
  // 2 P(X <= 900) for X ~ Binomial(2000, 1/2): about 8.2e-6 (normal approximation with
  // continuity correction: z = (900.5 - 1000) / sqrt(500) = -4.45, 2 Phi(z) = 8.6e-6).
  const double p = two_sided_binomial_p(900, 1100);
  EXPECT_GT(p, 5e-6);
  EXPECT_LT(p, 1.2e-5);
}

TEST(ComparisonStats, SolvedPairsAndMcNemar) {
  // Ten challenges: both solve 0-2, only A solves 3, only B solves 4-8, neither solves 9. The
  // discordant ones are 1 and 5: p = 2 * (C(6,0) + C(6,1)) / 2^6 = 0.21875.
  std::vector<Attempt> a, b;
  for (int i = 0; i < 10; ++i) {
    a.push_back(i <= 3 ? solved(1) : unsolved());
    b.push_back(i <= 2 || (i >= 4 && i <= 8) ? solved(1) : unsolved());
  }
  const SolvedPairs pairs = solved_pairs(a, b);
  EXPECT_EQ(pairs.both, 3u);
  EXPECT_EQ(pairs.only_a, 1u);
  EXPECT_EQ(pairs.only_b, 5u);
  EXPECT_EQ(pairs.neither, 1u);
  EXPECT_DOUBLE_EQ(pairs.mcnemar_p, 0.21875);
  const SolvedPairs swapped = solved_pairs(b, a);
  EXPECT_EQ(swapped.only_a, 5u);
  EXPECT_EQ(swapped.only_b, 1u);
  EXPECT_DOUBLE_EQ(swapped.mcnemar_p, pairs.mcnemar_p);
}

TEST(ComparisonStats, RatiosOnTheChallengesBothSolved) {
  // Eleven challenges. Both solved nine with positive figures; their ratios a/b, sorted, are
  // 0.25 0.4 0.5 0.5 0.5 0.8 0.9 0.95 1.25. A took less in eight of them and B in one:
  // p = 2 * (C(9,0) + C(9,1)) / 2^9 = 20/512 = 0.0390625. The median is the fifth, 0.5. For
  // n = 9, P(X <= 1) = 10/512 = 0.0195 <= 0.025 but P(X <= 2) = 46/512 = 0.0898 > 0.025, so
  // k = 2: the interval is [r(2), r(8)] = [0.4, 0.95] with coverage 1 - 20/512 = 0.9609375.
  // The tenth pair, a tie at 0 fuel, is in neither count and has no ratio; the eleventh only A
  // solved.
  const std::vector<Attempt> a = {solved(1), solved(2),  solved(5), solved(3), solved(4), solved(8),
                                  solved(9), solved(19), solved(5), solved(0), solved(1)};
  const std::vector<Attempt> b = {solved(4), solved(5),  solved(10), solved(6),
                                  solved(8), solved(10), solved(10), solved(20),
                                  solved(4), solved(0),  unsolved()};
  const RatioSummary summary = ratio_summary(a, b);
  EXPECT_EQ(summary.pairs, 10u);
  EXPECT_EQ(summary.a_less, 8u);
  EXPECT_EQ(summary.b_less, 1u);
  EXPECT_DOUBLE_EQ(summary.sign_test_p, 0.0390625);
  EXPECT_EQ(summary.ratios, 9u);
  ASSERT_TRUE(summary.median_ratio);
  EXPECT_DOUBLE_EQ(*summary.median_ratio, 0.5);
  ASSERT_TRUE(summary.interval);
  EXPECT_DOUBLE_EQ(summary.interval->first, 0.4);
  EXPECT_DOUBLE_EQ(summary.interval->second, 0.95);
  EXPECT_DOUBLE_EQ(summary.interval_coverage, 0.9609375);

  // Swapped, every ratio inverts: the median to 2, the interval to [20/19, 2.5].
  const RatioSummary swapped = ratio_summary(b, a);
  EXPECT_EQ(swapped.a_less, 1u);
  EXPECT_DOUBLE_EQ(swapped.sign_test_p, summary.sign_test_p);
  EXPECT_DOUBLE_EQ(*swapped.median_ratio, 2);
  EXPECT_DOUBLE_EQ(swapped.interval->first, 20.0 / 19);
  EXPECT_DOUBLE_EQ(swapped.interval->second, 2.5);
}

TEST(ComparisonStats, IntervalsOfSmallAndLargerSamples) {
  // n = 5: P(X <= 0) = 1/32 = 0.03125 > 0.025, no interval. n = 6: P(X <= 0) = 1/64, so k = 1,
  // the extremes, coverage 1 - 2/64 = 0.96875; the median of an even sample is the geometric
  // mean of the middle two, sqrt(1 * 4) = 2 for the ratios 0.5 1 1 4 8 16.
  std::vector<Attempt> a, b;
  for (double ratio : {1.0, 4.0, 0.5, 16.0, 1.0}) {
    a.push_back(solved(ratio));
    b.push_back(solved(1));
  }
  const RatioSummary five = ratio_summary(a, b);
  EXPECT_FALSE(five.interval);
  EXPECT_DOUBLE_EQ(*five.median_ratio, 1);
  a.push_back(solved(8));
  b.push_back(solved(1));
  const RatioSummary six = ratio_summary(a, b);
  ASSERT_TRUE(six.interval);
  EXPECT_DOUBLE_EQ(six.interval->first, 0.5);
  EXPECT_DOUBLE_EQ(six.interval->second, 16);
  EXPECT_DOUBLE_EQ(six.interval_coverage, 0.96875);
  EXPECT_DOUBLE_EQ(*six.median_ratio, 2);
  // n = 10: P(X <= 1) = 11/1024 passes, P(X <= 2) = 56/1024 does not: k = 2.
  std::vector<Attempt> ten_a, ten_b;
  for (int i = 1; i <= 10; ++i) {
    ten_a.push_back(solved(i));
    ten_b.push_back(solved(1));
  }
  const RatioSummary ten = ratio_summary(ten_a, ten_b);
  EXPECT_DOUBLE_EQ(ten.interval->first, 2);
  EXPECT_DOUBLE_EQ(ten.interval->second, 9);
  EXPECT_DOUBLE_EQ(ten.interval_coverage, 1 - 22.0 / 1024);
  // Larger samples, from the binomial sums (as a sign-test table gives k): n = 32 has
  // 2 P(X <= 9) = 0.0201 and 2 P(X <= 10) = 0.0501, just over 0.05, so k = 10; n = 100 has
  // 2 P(X <= 39) = 0.0352 and 2 P(X <= 40) = 0.0569, so k = 40, coverage 0.9648.
  for (auto [n, k, coverage] : {std::tuple{32, 10, 0.97994}, std::tuple{100, 40, 0.96480}}) {
    std::vector<Attempt> many_a, many_b;
    for (int i = n; i >= 1; --i) {
      many_a.push_back(solved(i));
      many_b.push_back(solved(1));
    }
    const RatioSummary many = ratio_summary(many_a, many_b);
    ASSERT_TRUE(many.interval) << n;
    EXPECT_EQ(many.interval->first, k) << n;
    EXPECT_EQ(many.interval->second, n + 1 - k) << n;
    EXPECT_NEAR(many.interval_coverage, coverage, 1e-5) << n;
  }
  // No pair both solved: nothing but the counts.
  const RatioSummary none = ratio_summary({solved(1), unsolved()}, {unsolved(), solved(1)});
  EXPECT_EQ(none.pairs, 0u);
  EXPECT_EQ(none.sign_test_p, 1);
  EXPECT_FALSE(none.median_ratio);
  EXPECT_FALSE(none.interval);
}

} // namespace
} // namespace kel::host
