// __commit_tls and __check_fuel, the two routines that move pending charges into the exported
// counters. They are compiled without the metering pass: they are what it calls.
//
// __commit_tls takes the returning function's own pending figures as arguments (the register
// forms keep them in registers or stack slots; the rmw form passes zeros) and commits them together
// with the thread's pending counters: fuel first, then the signature.
#include "runtime/include/kel/runtime/counters.h"

#include <cstdio>
#include <cstdlib>

extern "C" {

void __check_fuel(std::int64_t amount) {
  std::int64_t left = __atomic_sub_fetch(&__fuel_remaining, amount, __ATOMIC_RELAXED);
  if (left < 0) {
    std::printf("\nRuntime signature: %lu\n", static_cast<unsigned long>(__atomic_load_n(
                                                  &__runtime_signature, __ATOMIC_RELAXED)));
    std::exit(87);
  }
}

void __commit_tls(std::int64_t fuel, std::uint64_t signature) {
  fuel += __thread_local_fuel_used;
  if (fuel > 0) {
    __check_fuel(fuel);
    fuel = 0;
  }
  __thread_local_fuel_used = fuel;
  signature ^= __thread_local_runtime_signature;
  if (signature != 0) __atomic_fetch_xor(&__runtime_signature, signature, __ATOMIC_RELAXED);
  __thread_local_runtime_signature = 0;
}
}
