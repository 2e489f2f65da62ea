// solve_challenge: the first delivery, the search, the final delivery. The search itself is
// Solver::run(): set-up, then the periods of the search loop one after another (run_period, in
// step.cpp: steps, a learned clause every LEARN_INTERVAL steps, up to the restart that ends the
// period) until no clause is unsatisfied.
#include "kel-algorithms/src/satisfiability/velunder/mod.h"
#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-algorithms/src/satisfiability/velunder/solver.h"

#include <cstdio>
#include <utility>

namespace kel::velunder {

SearchResult Solver::run() {
  SearchResult result;
  if (set_up(result) == SetUp::kSearch) {
    // Each period runs with the step compiled for the clauses it has: long ones appear only
    // with learned clauses or in challenges that have them.
    while (long_clauses_.empty() ? run_period<false>() : run_period<true>()) {
    }
    result.finished = unsatisfied_count_ == 0;
    result.steps = total_steps_;
    result.restarts = restarts_;
    result.learned_recorded = learned_recorded_;
    result.working_clauses = clause_count_;
    release_state();
    result.assignment = std::move(assignment_);
  }
  result.generator = generator_;
  return result;
}

SearchResult search(const Challenge& challenge, const SearchOptions& options) {
  Solver solver(challenge, options);
  return solver.run();
}

kel_error* solve_challenge(const Challenge& challenge, SaveSolution save_solution,
                           Hyperparameters) {
  {
    Solution all_false{Vec<std::uint8_t>::zeroed(challenge.num_variables)};
    save_solution.deliver(all_false);
  }
  SearchResult result = search(challenge, SearchOptions{});
  Solution found{std::move(result.assignment)};
  save_solution.deliver(found);
  return nullptr;
}

void help() {
  // The line ends with a line feed, so it goes out at once on a line-buffered stream; flush
  // anyway for a redirected one.
  std::fputs("No help information available.\n", stdout);
  std::fflush(stdout);
}

} // namespace kel::velunder
