// The figures that compare solvers (or two settings of one) run on the same challenges: the
// competitions' PAR-2 score of each, and for a pair which challenges each solved, how likely a
// difference that large is by chance, and how much faster (or cheaper) one is where both
// solved. Every test here is exact and distribution-free; nothing assumes normal figures.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kel::host {

// One solver's result on one challenge: whether it solved it and what it took (seconds, or
// fuel), the figure being that of a solved challenge only.
struct Attempt {
  bool solved = false;
  double value = 0;
};

// PAR-2: each challenge scores what it took when solved and twice the limit otherwise; `total`
// adds them up (the competitions' ranking), `mean` divides by the challenges.
struct Par2 {
  double total = 0;
  double mean = 0;
};
// None when `limit` is not a positive finite figure (no limit: nothing to penalise by) or there
// is no attempt.
std::optional<Par2> par2_score(const std::vector<Attempt>& attempts, double limit);

// The two-sided p-value of the exact binomial test that `a` and `b` come from a fair coin:
// min(1, 2 P(X <= min(a, b))), X ~ Binomial(a + b, 1/2); 1 when a + b = 0. It is both the exact
// McNemar test (a, b: the challenges only one of two solvers solved) and the sign test (a, b:
// the pairs where one took less).
double two_sided_binomial_p(std::uint64_t a, std::uint64_t b);

// Which of the challenges two solvers solved; a and b are attempts on the same challenges, in
// the same order.
struct SolvedPairs {
  std::uint64_t both = 0, only_a = 0, only_b = 0, neither = 0;
  double mcnemar_p = 1; // two_sided_binomial_p(only_a, only_b)
};
SolvedPairs solved_pairs(const std::vector<Attempt>& a, const std::vector<Attempt>& b);

// On the challenges both solved: the sign test of which took less, and the ratio a / b.
struct RatioSummary {
  std::uint64_t pairs = 0;  // challenges both solved
  std::uint64_t a_less = 0; // of them, where a took less than b
  std::uint64_t b_less = 0; // where b took less; the rest are ties, which the sign test drops
  double sign_test_p = 1;   // two_sided_binomial_p(a_less, b_less)
  std::uint64_t ratios = 0; // pairs where both figures are positive: the ratio's sample
  std::optional<double> median_ratio; // the median of a / b; for an even sample the geometric
                                      // mean of the middle two, so that b / a gives 1 / median
  // A 95% interval for the median ratio from the order statistics: [r(k), r(n + 1 - k)] of the
  // n sorted ratios, k the largest with 2 P(X <= k - 1) <= 0.05, X ~ Binomial(n, 1/2); none
  // below 6 ratios, where no such k exists.
  std::optional<std::pair<double, double>> interval;
  double interval_coverage = 0; // the interval's exact coverage, 1 - 2 P(X <= k - 1)
};
RatioSummary ratio_summary(const std::vector<Attempt>& a, const std::vector<Attempt>& b);

} // namespace kel::host
