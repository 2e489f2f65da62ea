#include "kel-algorithms/src/satisfiability/breakweight/distribution.h"

#include "kel-core/include/kel/core/failure.h"

#include <bit>
#include <cmath>

namespace kel::breakweight {

Distribution published_distribution(std::uint64_t longest) {
  Distribution chosen = kPublishedDistributions[0].distribution;
  for (const PublishedRow& row : kPublishedDistributions) {
    chosen = row.distribution;
    if (longest <= row.longest_clause) break;
  }
  return chosen;
}

namespace {

// log f(b).
double log_f(const Distribution& d, double b) {
  return d.form == Form::polynomial ? -d.cb * std::log(d.eps + b) : -b * std::log(d.cb);
}

} // namespace

Vec<std::uint64_t> break_weights(const Distribution& d, std::uint64_t max_break,
                                 std::uint64_t longest) {
  if (longest == 0 || longest > (std::uint64_t{1} << 32)) fail("clause length out of range");
  // longest < 2^w, so longest * 2^(63 - w) < 2^63.
  const double top = std::ldexp(1.0, 63 - std::bit_width(longest));
  // f is monotone in b, so its largest value over 0..max_break is at one end.
  const double log_first = log_f(d, 0.0);
  const double log_last = log_f(d, static_cast<double>(max_break));
  const double log_largest = log_first > log_last ? log_first : log_last;
  Vec<std::uint64_t> weights = Vec<std::uint64_t>::with_capacity(max_break + 1);
  for (std::uint64_t b = 0; b <= max_break; ++b) {
    const double scaled =
        std::nearbyint(top * std::exp(log_f(d, static_cast<double>(b)) - log_largest));
    // Not a number when f underflows to 0 over the whole range (an extreme cb): every weight
    // is then 1.
    weights.push(scaled >= 1.0 ? static_cast<std::uint64_t>(scaled) : 1);
  }
  return weights;
}

} // namespace kel::breakweight
