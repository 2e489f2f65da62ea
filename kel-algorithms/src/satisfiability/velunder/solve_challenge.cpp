#include "kel-algorithms/src/satisfiability/velunder/mod.h"

namespace kel::velunder {

kel_error* solve_challenge(const Challenge& challenge, SaveSolution save_solution,
                           Hyperparameters) {
  {
    Solution all_false{Vec<std::uint8_t>::zeroed(challenge.num_variables)};
    save_solution.deliver(all_false);
  }
  return nullptr;
}

} // namespace kel::velunder
