// A small algorithm for the kit's own tests, linked to the kit's entry point by kel_add_module:
// it delivers the all-false assignment, then the all-true one, and answers a text by what it
// finds in the map: "refuse" makes it return an error value of its own that lists the keys it
// was given, in the map's order; "fail" makes it raise a failure.
#include "kel-binary/include/kel/module.h"

#include <cstdio>

namespace kel::listing {

kel_error* solve_challenge(const module::Challenge& challenge, module::SaveSolution save_solution,
                           module::Hyperparameters hyperparameters) {
  save_solution.deliver(module::Solution{Vec<std::uint8_t>::zeroed(challenge.num_variables)});
  if (hyperparameters != nullptr) {
    if (hyperparameters->find("fail") != nullptr) kel::fail("asked to fail");
    if (hyperparameters->find("refuse") != nullptr) {
      Text keys = Text::from("refused; keys:");
      for (const json::Entry& entry : *hyperparameters) {
        keys.push(' ');
        keys.append(entry.key.view());
      }
      return module::make_error(keys.view());
    }
  }
  save_solution.deliver(module::Solution{Vec<std::uint8_t>::filled(challenge.num_variables, 1)});
  return nullptr;
}

void help() {
  std::fputs("listing: lists the keys it refuses.\n", stdout);
  std::fflush(stdout);
}

} // namespace kel::listing
