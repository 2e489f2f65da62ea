// Learned clauses: every LEARN_INTERVAL steps, the first literals of the unsatisfied clauses,
// sorted and without repeats, join the learned-clause set (a clause already there is dropped).
//
// The solver keeps the clause-to-be current as the steps go: per literal, how many unsatisfied
// clauses begin with it, and a bit telling whether any does (first_counts_, first_bits_). A
// recording reads the set bits out in ascending order.
#include "kel-algorithms/src/satisfiability/velunder/solver.h"

namespace kel::velunder {

void Solver::record_learned_clause() {
  const std::uint64_t k = distinct_first_;
  if (learned_scratch_.capacity() < k) {
    learned_scratch_ = Vec<std::int32_t>();
    learned_scratch_ = Vec<std::int32_t>::with_capacity(k);
  }
  std::int32_t* const out = learned_scratch_.data();
  const std::uint64_t* const bits = first_bits_.data();
  const std::uint64_t words = first_bits_.size();
  const std::int64_t n = static_cast<std::int64_t>(num_variables_);
  std::size_t written = 0;
  for (std::uint64_t w = 0; w < words; ++w) {
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      const std::int64_t slot = static_cast<std::int64_t>(w * 64) + __builtin_ctzll(word);
      out[written++] = static_cast<std::int32_t>(slot - n);
    }
  }
  touched_.truncate(0);
  if (learned_.insert(out, written)) learned_literals_ += written;
  ++learned_recorded_;
  if (options_.observer.learned) options_.observer.learned(options_.observer.context, out, written);
}

} // namespace kel::velunder
