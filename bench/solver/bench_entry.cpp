// kel_bench_search and kel_bench_set_hash_keys, compiled with the module sources into the
// benchmark's two libraries (metered and plain). It is module code: no standard containers,
// failures are caught here.
#include "bench/solver/bench_entry.h"
#include "kel-algorithms/src/hashing/hash_keys.h"
#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-core/include/kel/core/failure.h"

extern "C" KEL_EXPORT void kel_bench_search(const kel_challenge* challenge, std::uint64_t max_steps,
                                            kel_bench_outcome* outcome) {
  *outcome = kel_bench_outcome{0, 0, 0, 0};
  try {
    kel::velunder::SearchOptions options;
    options.max_steps = max_steps;
    kel::velunder::SearchResult r =
        kel::velunder::search(kel::satisfiability::Challenge::view_of(challenge), options);
    outcome->steps = r.steps;
    outcome->restarts = r.restarts;
    outcome->solved = r.satisfied() ? 1 : 0;
  } catch (const kel::Failure&) {
    outcome->failed = 1;
  }
}

extern "C" __attribute__((visibility("default"))) void kel_bench_set_hash_keys(std::uint64_t k0,
                                                                               std::uint64_t k1) {
  kel::hashing::set_hash_keys(kel::hashing::HashKeys{k0, k1});
}
