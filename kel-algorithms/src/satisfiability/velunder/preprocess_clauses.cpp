#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"

#include "kel-algorithms/src/satisfiability/velunder/literal.h"
#include "kel-core/include/kel/core/failure.h"

#include <algorithm>
#include <utility>

namespace kel::velunder {
namespace {

// The bytes of the two fixed lists are 0 or 1 between clauses. While a clause is examined, a
// spare bit of fixed_true[v] (fixed_false[v]) marks that +(v + 1) (-(v + 1)) occurs later in it.
constexpr std::uint8_t kFixed = 1;
constexpr std::uint8_t kLater = 2;

} // namespace

PreprocessResult preprocess_clauses_from(const Vec<Clause>& input, Vec<Clause>& output,
                                         std::uint64_t num_variables, std::size_t known_clean) {
  PreprocessResult result;
  result.fixed_true = Vec<std::uint8_t>::zeroed(num_variables);
  result.fixed_false = Vec<std::uint8_t>::zeroed(num_variables);
  std::uint8_t* fixed_true = result.fixed_true.data();
  std::uint8_t* fixed_false = result.fixed_false.data();

  // The rules work on a copy of the input list. The first pass reads the input itself, which
  // it leaves as it was, so the copy is never read: it is allocated as an exact-size copy is
  // (the list, then each clause in order, released when the first pass's working list is),
  // which is what the memory counters show, but nothing is copied into it.
  Vec<Clause> working = Vec<Clause>::with_capacity(input.size());
  for (const Clause& clause : input)
    working.push(Clause::with_capacity(clause.size()));
  const Vec<Clause>* reading = &input;
  Vec<Clause> next = Vec<Clause>::with_capacity(working.size());
  // Clean clauses still to be copied as they are: only in the first pass, and only while no
  // variable is fixed (they come first, so no unit clause can come before them).
  std::size_t clean_left = known_clean < working.size() ? known_clean : working.size();
  for (;;) {
    if (working.empty()) break;
    bool unchanged = true;
    bool conflict = false;
    for (const Clause& clause : *reading) {
      const std::size_t len = clause.size();
      const Literal* lits = clause.data();
      Clause kept = Clause::with_capacity(len);
      if (clean_left != 0) {
        --clean_left;
        kept.extend_from(lits, len);
        next.push(std::move(kept));
        continue;
      }
      // The rules read the clause from its start and, at each position, scan the rest of it for
      // the negation and for a repeat. Walking it from its end instead, the marks at position i
      // are exactly the in-range literals after i (an out-of-range literal gets none, and it
      // equals no in-range literal nor its negation), so every position gets the outcome that
      // the scans give it. The rules stop at the first position that is out of range, satisfied
      // or a tautology: the walk keeps the smallest such position. Before it every outcome
      // (false, repeated, kept) is the forward one, and the kept literals, met last to first,
      // are reversed once the clause is kept.
      std::size_t stop = len;
      bool shortened = false; // a false or repeated literal was skipped
      for (std::size_t i = len; i-- > 0;) {
        const Literal l = lits[i];
        const std::uint64_t v = variable_of(l);
        if (v >= num_variables) {
          stop = i;
          continue;
        }
        std::uint8_t& same = l > 0 ? fixed_true[v] : fixed_false[v];
        const std::uint8_t negated = l > 0 ? fixed_false[v] : fixed_true[v];
        if ((same & kFixed) | (negated & kLater)) {
          stop = i; // satisfied, or a tautology
        } else if ((negated & kFixed) | (same & kLater)) {
          shortened = true; // false literal, or repeated: a later occurrence is kept
        } else {
          kept.push(l);
        }
        same |= kLater;
      }
      for (std::size_t i = 0; i < len; ++i) { // the marks go before the clause's outcome
        const Literal l = lits[i];
        const std::uint64_t v = variable_of(l);
        if (v < num_variables) (l > 0 ? fixed_true : fixed_false)[v] &= kFixed;
      }
      if (stop != len) {
        check_index(variable_of(lits[stop]), num_variables); // fails on an out-of-range literal
        unchanged = false;                                   // dropped: satisfied or a tautology
        continue;
      }
      if (shortened) unchanged = false;
      if (kept.empty()) {
        conflict = true;
        result.conflict = true;
        break;
      }
      if (kept.size() == 1) {
        clean_left = 0;
        const Literal k = kept[0];
        if (k > 0) {
          fixed_true[variable_of(k)] = 1;
        } else {
          fixed_false[variable_of(k)] = 1;
        }
        unchanged = false;
        continue;
      }
      std::reverse(kept.begin(), kept.end());
      next.push(std::move(kept));
    }
    clean_left = 0;
    if (unchanged) break;
    working = std::move(next);
    reading = &working;
    next = Vec<Clause>::with_capacity(working.size());
    if (conflict) break;
  }
  output = std::move(next);
  return result;
}

PreprocessResult preprocess_clauses(Vec<Clause>& clauses, std::uint64_t num_variables) {
  Vec<Clause> simplified;
  PreprocessResult result = preprocess_clauses_from(clauses, simplified, num_variables);
  clauses = std::move(simplified);
  return result;
}

} // namespace kel::velunder
