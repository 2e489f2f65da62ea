// The flips. Each picks an unsatisfied clause uniformly from the unsatisfied list, weighs each of
// its variables by the table entry of its break count, draws one below the sum of the weights
// and flips the variable whose running sum first passes the draw.
//
// The flip of v walks the clauses where v's literal turns true, then those where it turns
// false, each in ascending clause order. A clause that had no true literal leaves the
// unsatisfied list (the last one of the list takes its place) and v alone satisfies it; a clause
// that had one loses its critical variable (the XOR); a clause left with none joins the list at
// its end, and one left with one makes its remaining true variable (the XOR again) critical. v's
// own break count afterwards is the number of clauses that it made true from none.
#include "kel-algorithms/src/satisfiability/breakweight/solver.h"
#include "kel-challenges/src/random/sampling.h"

namespace kel::breakweight {

std::uint32_t Solver::choose_variable() {
  const std::uint32_t c = unsatisfied_.data()[random::uniform_int_single(
      generator_, 0, static_cast<std::uint64_t>(unsatisfied_count_))];
  const std::uint32_t* const lits = literals_.data() + clause_start_.data()[c];
  const std::uint32_t len = clause_start_.data()[c + 1] - clause_start_.data()[c];
  const std::uint32_t* const breaks = breaks_.data();
  const std::uint64_t* const weights = weights_.data();
  std::uint64_t* const cumulative = cumulative_.data();
  std::uint64_t sum = 0;
  for (std::uint32_t j = 0; j < len; ++j) {
    sum += weights[breaks[variable_of_slot(lits[j])]];
    cumulative[j] = sum;
  }
  const std::uint64_t r = random::uniform_int_single(generator_, 0, sum);
  std::uint32_t j = 0;
  while (cumulative[j] <= r)
    ++j;
  return variable_of_slot(lits[j]);
}

void Solver::flip(std::uint32_t v) {
  std::uint8_t* const assignment = assignment_.data();
  const std::uint32_t* const start = occurrence_start_.data();
  const std::uint32_t* const occ = occurrences_.data();
  std::uint64_t* const states = states_.data();
  std::uint32_t* const breaks = breaks_.data();
  // A clause whose count is not 1 moves the sink entry past the variables instead of a break
  // count, so that the walks test the count once for the break counts and once for the
  // unsatisfied list: in the metered module that charges 7 instructions a flip less than a
  // three-way branch (at 10^4 variables).
  const std::uint32_t sink = static_cast<std::uint32_t>(breaks_.size() - 1);
  const std::uint64_t v_high = static_cast<std::uint64_t>(v) << 32;

  // Slot 2v is true when v is: after the flip, slot 2v + (old value) is the true one. The slots
  // are taken in 64 bits, where slot + 1 cannot wrap (the last slot is 2^32 - 1).
  const std::uint32_t was_true = assignment[v];
  assignment[v] = static_cast<std::uint8_t>(was_true ^ 1);
  const std::uint64_t turns_true = 2 * static_cast<std::uint64_t>(v) + was_true;
  const std::uint64_t turns_false = turns_true ^ 1;

  std::uint32_t made_true = 0;
  for (std::uint32_t p = start[turns_true], e = start[turns_true + 1]; p < e; ++p) {
    const std::uint32_t c = occ[p];
    const std::uint64_t s = states[c];
    states[c] = (s + 1) ^ v_high;
    --breaks[true_count(s) == 1 ? true_xor(s) : sink];
    if (true_count(s) == 0) {
      remove_unsatisfied(c);
      ++made_true;
    }
  }
  for (std::uint32_t p = start[turns_false], e = start[turns_false + 1]; p < e; ++p) {
    const std::uint32_t c = occ[p];
    const std::uint64_t s = (states[c] - 1) ^ v_high;
    states[c] = s;
    ++breaks[true_count(s) == 1 ? true_xor(s) : sink];
    if (true_count(s) == 0) add_unsatisfied(c);
  }
  breaks[v] = made_true;
}

template <bool kObserved> void Solver::run_flips(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count && unsatisfied_count_ != 0; ++i) {
    const std::uint32_t v = choose_variable();
    flip(v);
    ++try_flips_;
    ++total_flips_;
    if constexpr (kObserved)
      options_.observer.after_flip(options_.observer.context, v, assignment_.data());
  }
}

template void Solver::run_flips<false>(std::uint64_t);
template void Solver::run_flips<true>(std::uint64_t);

} // namespace kel::breakweight
