// kel_bench_search for breakweight, compiled with its module sources into the benchmark's two
// libraries (metered and plain): the search with a limit of flips, which the module's
// entry_point does not have. It is module code: no standard containers, failures are caught
// here. kel_bench_outcome's steps are the flips, its restarts the tries after the first.
#include "bench/solver/bench_entry.h"
#include "kel-algorithms/src/satisfiability/breakweight/search.h"
#include "kel-core/include/kel/core/failure.h"

extern "C" KEL_EXPORT void kel_bench_search(const kel_challenge* challenge, std::uint64_t max_flips,
                                            kel_bench_outcome* outcome) {
  *outcome = kel_bench_outcome{0, 0, 0, 0};
  try {
    kel::breakweight::SearchOptions options;
    options.max_total_flips = max_flips;
    const kel::breakweight::SearchResult r =
        kel::breakweight::search(kel::satisfiability::Challenge::view_of(challenge), options);
    outcome->steps = r.flips;
    outcome->restarts = r.tries > 1 ? r.tries - 1 : 0;
    outcome->solved = r.satisfied ? 1 : 0;
  } catch (const kel::Failure&) {
    outcome->failed = 1;
  }
}
