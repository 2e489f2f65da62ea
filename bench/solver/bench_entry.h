// The two functions that solver_bench's own builds of the module export besides the five
// counters: the local search with a step limit, which the module's entry_point does not have,
// and the setting of the hash keys that the search's containers take.
#pragma once

#include "kel-binary/include/kel/host.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kel_bench_outcome {
  uint64_t steps; /* search steps run, restarts included */
  uint64_t restarts;
  int32_t solved; /* 1 when the search left no clause unsatisfied */
  int32_t failed; /* 1 when the search raised a failure (reported on standard error) */
} kel_bench_outcome;

/* Runs the set-up and at most max_steps search steps on `challenge` (max_steps 0: set-up only). */
void kel_bench_search(const kel_challenge* challenge, uint64_t max_steps,
                      kel_bench_outcome* outcome);

/* Sets the calling thread's hash keys: the search's first container takes (k0, k1), the next
   (k0 + 1, k1), and so on. Without it the keys come from the system's random source, and the
   fuel and signature of a search that records learned clauses differ from process to process
   (its course does not). */
void kel_bench_set_hash_keys(uint64_t k0, uint64_t k1);

#ifdef __cplusplus
}
#endif
