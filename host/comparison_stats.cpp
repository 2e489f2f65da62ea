#include "host/comparison_stats.h"

#include <algorithm>
#include <cmath>

namespace kel::host {

namespace {

// P(X = i), X ~ Binomial(n, 1/2), for i = 0, 1, ...: worked in logarithms, since 2^-n is below
// the range of a double from n = 1075 on, while the sums that matter are not.
class HalfBinomial {
public:
  explicit HalfBinomial(std::uint64_t n)
      : n_(static_cast<double>(n)), log_term_(-n_ * std::log(2.0)) {}
  double term() const { return std::exp(log_term_); }
  void next() { // from P(X = i) to P(X = i + 1)
    log_term_ += std::log(n_ - i_) - std::log(i_ + 1);
    i_ += 1;
  }

private:
  double n_;
  double log_term_;
  double i_ = 0;
};

// P(X <= m), X ~ Binomial(n, 1/2), m <= n.
double lower_tail(std::uint64_t n, std::uint64_t m) {
  HalfBinomial binomial(n);
  double sum = binomial.term();
  for (std::uint64_t i = 0; i < m; ++i) {
    binomial.next();
    sum += binomial.term();
  }
  return std::min(sum, 1.0);
}

} // namespace

std::optional<Par2> par2_score(const std::vector<Attempt>& attempts, double limit) {
  if (!(limit > 0) || !std::isfinite(limit) || attempts.empty()) return std::nullopt;
  Par2 score;
  for (const Attempt& attempt : attempts)
    score.total += attempt.solved ? attempt.value : 2 * limit;
  score.mean = score.total / static_cast<double>(attempts.size());
  return score;
}

double two_sided_binomial_p(std::uint64_t a, std::uint64_t b) {
  if (a + b == 0) return 1;
  return std::min(1.0, 2 * lower_tail(a + b, std::min(a, b)));
}

SolvedPairs solved_pairs(const std::vector<Attempt>& a, const std::vector<Attempt>& b) {
  SolvedPairs pairs;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i].solved && b[i].solved) ++pairs.both;
    if (a[i].solved && !b[i].solved) ++pairs.only_a;
    if (!a[i].solved && b[i].solved) ++pairs.only_b;
    if (!a[i].solved && !b[i].solved) ++pairs.neither;
  }
  pairs.mcnemar_p = two_sided_binomial_p(pairs.only_a, pairs.only_b);
  return pairs;
}

RatioSummary ratio_summary(const std::vector<Attempt>& a, const std::vector<Attempt>& b) {
  RatioSummary summary;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (!a[i].solved || !b[i].solved) continue;
    ++summary.pairs;
    if (a[i].value < b[i].value) ++summary.a_less;
    if (b[i].value < a[i].value) ++summary.b_less;
    if (a[i].value > 0 && b[i].value > 0) ratios.push_back(a[i].value / b[i].value);
  }
  summary.sign_test_p = two_sided_binomial_p(summary.a_less, summary.b_less);
  summary.ratios = ratios.size();
  if (ratios.empty()) return summary;

  std::sort(ratios.begin(), ratios.end());
  const std::size_t n = ratios.size();
  summary.median_ratio = n % 2 == 1 ? ratios[n / 2] : std::sqrt(ratios[n / 2 - 1] * ratios[n / 2]);

  // The largest k with P(X <= k - 1) <= 0.025; the tail is summed as k grows.
  HalfBinomial binomial(n);
  double tail = binomial.term(); // P(X <= k - 1) for k = 1
  std::size_t k = 0;
  while (2 * tail <= 0.05 && k + 1 <= n / 2) {
    ++k;
    summary.interval_coverage = 1 - 2 * tail;
    binomial.next();
    tail += binomial.term();
  }
  if (k > 0) summary.interval = std::pair{ratios[k - 1], ratios[n - k]};
  return summary;
}

} // namespace kel::host
