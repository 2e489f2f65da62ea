// A stand-in module for the host's side of the boundary: it delivers one assignment of
// num_variables bytes without holding them (the address points at a single byte), so the host's
// copy of the delivery fails however the host allocates. Like the real module, it lets nothing
// unwind through it: an exception from the callable ends the process here.
#include "kel-binary/include/kel/host.h"

namespace {

void deliver(const kel_challenge* challenge, void* context,
             const kel_callable_vtable* table) noexcept {
  static uint8_t byte = 0;
  kel_solution solution{{challenge->num_variables, &byte, challenge->num_variables}};
  kel_error* error = table->call(context, &solution);
  if (error != nullptr) error->vtable->release(error);
}

} // namespace

extern "C" {

KEL_EXPORT int64_t __fuel_remaining = 10000;
KEL_EXPORT uint64_t __runtime_signature = 0;
KEL_EXPORT int64_t __total_memory_usage = 0;
KEL_EXPORT int64_t __curr_memory_usage = 0;
KEL_EXPORT int64_t __max_memory_usage = 0;

KEL_EXPORT kel_error* entry_point(const kel_challenge* challenge, void* context,
                                  const kel_callable_vtable* table, kel_hyperparameters*) {
  deliver(challenge, context, table);
  return nullptr;
}

KEL_EXPORT void help() {}
}
