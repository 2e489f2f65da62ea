// Learned clauses: every LEARN_INTERVAL steps, the first literals of the unsatisfied clauses,
// sorted and without repeats, join the learned-clause set (a clause already there is dropped).
//
// The clause-to-be is kept current as the steps go: per literal slot, how many unsatisfied
// clauses begin with it, and a bit telling whether any does (first_counts_, first_bits_). A
// recording costs what changed since the one before, not the clause's length: recorded_bits_
// holds the bits as the last recording saw them, and changed_words_ marks the words of
// first_bits_ that changed since (a word may have changed back). The set takes the changes, the
// length and a hash that is kept up to date literal by literal.
#include "kel-algorithms/src/satisfiability/velunder/solver.h"

namespace kel::velunder {

void Solver::record_learned_clause() {
  const std::int64_t n = static_cast<std::int64_t>(num_variables_);
  const std::uint64_t* const current = first_bits_.data();
  std::uint64_t* const recorded = recorded_bits_.data();
  changed_.truncate(0);
  if (recording_from_empty_) {
    // The first recording since the state was built: the set's previous one is the empty clause.
    for (std::uint64_t w = 0, words = first_bits_.size(); w < words; ++w) {
      for (std::uint64_t word = current[w]; word != 0; word &= word - 1) {
        const std::int64_t slot = static_cast<std::int64_t>(w * 64) + __builtin_ctzll(word);
        changed_.push(static_cast<std::int32_t>(slot - n));
      }
      recorded[w] = current[w];
    }
    recording_from_empty_ = false;
  } else {
    std::uint64_t* const changed_words = changed_words_.data();
    for (std::uint64_t d = 0, size = changed_words_.size(); d < size; ++d) {
      for (std::uint64_t marks = changed_words[d]; marks != 0; marks &= marks - 1) {
        const std::uint64_t w = d * 64 + __builtin_ctzll(marks);
        for (std::uint64_t flipped = current[w] ^ recorded[w]; flipped != 0;
             flipped &= flipped - 1) {
          const std::int64_t slot = static_cast<std::int64_t>(w * 64) + __builtin_ctzll(flipped);
          changed_.push(static_cast<std::int32_t>(slot - n));
        }
        recorded[w] = current[w];
      }
      changed_words[d] = 0;
    }
  }

  auto contains = [&](std::int32_t l) {
    const std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::int64_t>(l) + n);
    return (current[s >> 6] >> (s & 63) & 1) != 0;
  };
  for (std::size_t i = 0, size = changed_.size(); i < size; ++i) {
    const std::int32_t l = changed_.data()[i];
    const std::uint64_t h = learned_.literal_hash(l);
    recorded_hash_ = contains(l) ? recorded_hash_ + h : recorded_hash_ - h;
  }
  learned_.record(changed_.data(), changed_.size(), distinct_first_, recorded_hash_, contains);
  ++learned_recorded_;

#if KEL_SEARCH_OBSERVER
  if (options_.observer.learned) {
    Vec<std::int32_t> clause;
    for (std::uint64_t w = 0, words = first_bits_.size(); w < words; ++w)
      for (std::uint64_t word = current[w]; word != 0; word &= word - 1)
        clause.push(static_cast<std::int32_t>(static_cast<std::int64_t>(w * 64) +
                                              __builtin_ctzll(word) - n));
    options_.observer.learned(options_.observer.context, clause.data(), clause.size());
  }
#endif
}

} // namespace kel::velunder
