#include "kel-algorithms/src/satisfiability/velunder/mod.h"
#include "kel-algorithms/src/satisfiability/velunder/search.h"

namespace kel::velunder {

kel_error* solve_challenge(const Challenge& challenge, SaveSolution save_solution,
                           Hyperparameters) {
  {
    Solution all_false{Vec<std::uint8_t>::zeroed(challenge.num_variables)};
    save_solution.deliver(all_false);
  }
  SearchResult result = search(challenge, SearchOptions{});
  Solution found{static_cast<Vec<std::uint8_t>&&>(result.assignment)};
  save_solution.deliver(found);
  return nullptr;
}

} // namespace kel::velunder
