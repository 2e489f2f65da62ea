// The probability distribution of the search's choice. A variable of the unsatisfied clause being
// repaired is flipped with probability proportional to f(break), where its break count is the
// number of clauses that it alone satisfies now, those that its flip would make false. The
// search uses break counts only, in one of two forms of f (Balint and Schoening, "Choosing
// probability distributions for stochastic local search and the role of make versus break",
// SAT 2012):
//
//   polynomial   f(b) = (eps + b)^-cb
//   exponential  f(b) = cb^-b
//
// f is evaluated once per break count into a table of integer weights, so the choice itself is
// integer arithmetic: a sum of weights and one uniform draw below it.
#pragma once

#include "kel-core/include/kel/core/vec.h"

#include <cstdint>

namespace kel::breakweight {

enum class Form : std::uint8_t { polynomial, exponential };

struct Distribution {
  Form form;
  double cb;
  double eps; // the polynomial form's offset; the exponential form has none
};

// The constants by the length of the longest clause, as the authors' own solver sets them by
// default: probSAT version SC13.2, its entry to the 2013 SAT Competition (the values it prints
// at start-up for each longest clause length). The search takes the row of its longest clause;
// a shorter longest clause takes the first row, a longer one the last.
struct PublishedRow {
  std::uint64_t longest_clause;
  Distribution distribution;
};
inline constexpr PublishedRow kPublishedDistributions[] = {
    {3, {Form::polynomial, 2.06, 0.9}}, {4, {Form::exponential, 2.85, 0.0}},
    {5, {Form::exponential, 3.7, 0.0}}, {6, {Form::exponential, 5.1, 0.0}},
    {7, {Form::exponential, 5.4, 0.0}},
};

// The published row for a search whose longest clause has `longest` literals.
Distribution published_distribution(std::uint64_t longest);

// The weights of break counts 0..max_break: weight[b] is f(b) scaled so that the largest value
// over 0..max_break is the table's top weight, rounded to the nearest integer, and at least 1:
// a variable is never ruled out. The top weight is the largest power of two that keeps the
// weights of a clause of `longest` literals summing below 2^63 (2^61 for clauses of up to three
// literals, so only values below 2^-62 of the largest are raised to 1). f is evaluated in double
// precision with the C library's exp and log, once per search.
//
// Requires cb > 0 and finite, and for the polynomial form eps > 0 and finite.
Vec<std::uint64_t> break_weights(const Distribution& distribution, std::uint64_t max_break,
                                 std::uint64_t longest);

} // namespace kel::breakweight
