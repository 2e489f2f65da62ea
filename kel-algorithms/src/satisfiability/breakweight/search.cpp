// The search loop: tries of at most settings.max_flips flips, until no clause is unsatisfied
// or max_total_flips flips have run.
#include "kel-algorithms/src/satisfiability/breakweight/search.h"
#include "kel-algorithms/src/satisfiability/breakweight/solver.h"

#include <utility>

namespace kel::breakweight {
namespace {

std::uint64_t smallest(std::uint64_t a, std::uint64_t b) {
  return a < b ? a : b;
}

} // namespace

SearchResult Solver::run() {
  SearchResult result;
  if (set_up(result)) {
    const std::uint64_t max_flips = options_.settings.max_flips;
    const std::uint64_t max_total = options_.max_total_flips;
    const bool observed = options_.observer.after_flip != nullptr;
    while (unsatisfied_count_ != 0 && total_flips_ < max_total) {
      // The restart must come before the count below: with the try's flips used up, that count
      // would be 0 and the loop would never advance. Going back to the loop test also covers a new
      // assignment that already satisfies everything.
      if (try_flips_ == max_flips) {
        start_try();
        continue;
      }
      // The checks above keep both differences above 0. With 100 flips left in all and 50 in the
      // try, at most 50 run, fewer if period_flips_ is smaller.
      const std::uint64_t count =
          smallest(period_flips_, smallest(max_total - total_flips_, max_flips - try_flips_));
      if (observed) {
        run_flips<true>(count);
      } else {
        run_flips<false>(count);
      }
    }
    result.satisfied = unsatisfied_count_ == 0;
    result.flips = total_flips_;
    result.tries = tries_;
    // Moving leaves the solver without its assignment, so run() serves one call per solver.
    result.assignment = std::move(assignment_);
  }
  result.generator = generator_;
  return result;
}

SearchResult search(const Challenge& challenge, const SearchOptions& options) {
  Solver solver(challenge, options);
  return solver.run();
}

} // namespace kel::breakweight
