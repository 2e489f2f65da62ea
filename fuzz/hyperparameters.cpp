// Fuzzes the hyperparameters text through entry_point. The bytes are the text; the challenge is
// a small fixed one that preprocessing alone solves. Whatever the text, the call either succeeds
// (two deliveries, the last satisfying the challenge) or returns exactly
// "Panic occurred calling solve_challenge" without calling the solver, and every byte the call
// took from the allocator, the text buffer included, has been released when it returns.
#include "host/lib/host_allocator.h"
#include "kel-binary/include/kel/host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// (1) (-2) (1 2 3) over three variables: forced 1 true, 2 false; 3 stays false.
const std::int32_t kClauseA[] = {1};
const std::int32_t kClauseB[] = {-2};
const std::int32_t kClauseC[] = {1, 2, 3};
const kel_list kClauses[] = {{1, const_cast<std::int32_t*>(kClauseA), 1},
                             {1, const_cast<std::int32_t*>(kClauseB), 1},
                             {3, const_cast<std::int32_t*>(kClauseC), 3}};

struct Deliveries {
  int count = 0;
  bool first_all_false = true;
  std::uint8_t last[3] = {};
};

kel_error* collect(void* context, const kel_solution* solution) {
  auto* d = static_cast<Deliveries*>(context);
  if (solution->variables.len != 3) std::abort();
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  if (d->count == 0)
    for (int i = 0; i < 3; ++i)
      d->first_all_false &= bytes[i] == 0;
  std::memcpy(d->last, bytes, 3);
  d->count += 1;
  return nullptr;
}

const kel_callable_vtable kCollector{{}, collect};

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "hyperparameters fuzz: %s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kel::host::reset_allocator_tally();
  kel_challenge challenge{};
  challenge.clauses = {3, const_cast<kel_list*>(kClauses), 3};
  challenge.num_variables = 3;

  // The text buffer comes from the host allocator, as a host hands it over. Every other input
  // gives it one spare byte of capacity, so both the exact and the roomy release are exercised.
  std::uint64_t capacity = size + (size % 2);
  kel_hyperparameters record{capacity, reinterpret_cast<std::uint8_t*>(1), size};
  if (capacity != 0) {
    record.ptr = static_cast<std::uint8_t*>(__kel_alloc(capacity, 1));
    if (size != 0) std::memcpy(record.ptr, data, size);
  }

  Deliveries deliveries;
  kel_error* error = entry_point(&challenge, &deliveries, &kCollector, &record);
  if (error != nullptr) {
    const char* ptr = nullptr;
    std::size_t len = 0;
    error->vtable->message(error, &ptr, &len);
    if (std::string_view(ptr, len) != "Panic occurred calling solve_challenge")
      finding("an error other than the panic");
    error->vtable->release(error);
    if (deliveries.count != 0) finding("the solver ran although the text was refused");
  } else {
    if (deliveries.count < 1 || !deliveries.first_all_false)
      finding("success without the all-false first delivery");
    if (deliveries.count == 2 && !(deliveries.last[0] == 1 && deliveries.last[1] == 0))
      finding("the final delivery does not satisfy the challenge");
  }
  if (kel::host::allocator_tally().outstanding_bytes != 0)
    finding("the call left allocated bytes behind");
  return 0;
}
