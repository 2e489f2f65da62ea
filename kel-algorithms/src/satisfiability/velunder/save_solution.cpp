/*
 * Hands a solution to a callback through a function table, releasing any error returned.
 */
#include "kel-algorithms/src/satisfiability/velunder/mod.h"

namespace kel::velunder {

void SaveSolution::deliver(const Solution& solution) const {
  kel_error* error = table->call(context, reinterpret_cast<const kel_solution*>(&solution));
  // The caller isn't told of a failed delivery.
  if (error != nullptr) error->vtable->release(error);
}

} // namespace kel::velunder
