#include "kel-algorithms/src/satisfiability/velunder/preprocess_clauses.h"

#include "kel/core/failure.h"

namespace kel::velunder {
namespace {

// Variable index of a literal: |l| - 1, taken in 64 bits so that no literal wraps.
inline std::uint64_t variable_of(Literal l) {
  const std::int64_t wide = l;
  return static_cast<std::uint64_t>(wide < 0 ? -wide : wide) - 1;
}

inline bool occurs(const Literal* begin, const Literal* end, std::int64_t value) {
  for (const Literal* p = begin; p != end; ++p)
    if (*p == value) return true;
  return false;
}

} // namespace

PreprocessResult preprocess_clauses_from(const Vec<Clause>& input, Vec<Clause>& output,
                                         std::uint64_t num_variables) {
  PreprocessResult result;
  result.fixed_true = Vec<std::uint8_t>::zeroed(num_variables);
  result.fixed_false = Vec<std::uint8_t>::zeroed(num_variables);
  std::uint8_t* fixed_true = result.fixed_true.data();
  std::uint8_t* fixed_false = result.fixed_false.data();

  Vec<Clause> working = input.clone();
  Vec<Clause> next = Vec<Clause>::with_capacity(working.size());
  for (;;) {
    if (working.empty()) break;
    bool unchanged = true;
    bool conflict = false;
    for (const Clause& clause : working) {
      const std::size_t len = clause.size();
      const Literal* lits = clause.data();
      Clause kept = Clause::with_capacity(len);
      bool dropped = false;
      for (std::size_t i = 0; i < len; ++i) {
        const Literal l = lits[i];
        const std::uint64_t v = variable_of(l);
        check_index(v, num_variables);
        if (l > 0 ? fixed_true[v] : fixed_false[v]) {
          dropped = true; // satisfied
          break;
        }
        if (occurs(lits + i + 1, lits + len, -static_cast<std::int64_t>(l))) {
          dropped = true; // tautology
          break;
        }
        if (fixed_true[v] | fixed_false[v]) {
          unchanged = false; // false literal
        } else if (occurs(lits + i + 1, lits + len, l)) {
          unchanged = false; // repeated: a later occurrence is kept
        } else {
          kept.push(l);
        }
      }
      if (dropped) {
        unchanged = false;
        continue;
      }
      if (kept.empty()) {
        conflict = true;
        result.conflict = true;
        break;
      }
      if (kept.size() == 1) {
        const Literal k = kept[0];
        if (k > 0) {
          fixed_true[variable_of(k)] = 1;
        } else {
          fixed_false[variable_of(k)] = 1;
        }
        unchanged = false;
        continue;
      }
      next.push(static_cast<Clause&&>(kept));
    }
    if (unchanged) break;
    working = static_cast<Vec<Clause>&&>(next);
    next = Vec<Clause>::with_capacity(working.size());
    if (conflict) break;
  }
  output = static_cast<Vec<Clause>&&>(next);
  return result;
}

PreprocessResult preprocess_clauses(Vec<Clause>& clauses, std::uint64_t num_variables) {
  Vec<Clause> simplified;
  PreprocessResult result = preprocess_clauses_from(clauses, simplified, num_variables);
  clauses = static_cast<Vec<Clause>&&>(simplified);
  return result;
}

} // namespace kel::velunder
