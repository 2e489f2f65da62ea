// The exported counters and the per-thread pending charges. The pending counters are
// initial-exec TLS so that the metering pass can reach them without a call; they are the
// module's only thread-local data apart from the hash-key cell.
#include "runtime/include/kel/runtime/counters.h"
#include "kel-binary/include/kel/host.h"

extern "C" {
KEL_EXPORT std::int64_t __fuel_remaining = 10000;
KEL_EXPORT std::uint64_t __runtime_signature = kel::rt::kInitialRuntimeSignature;
KEL_EXPORT std::int64_t __total_memory_usage = 0;
KEL_EXPORT std::int64_t __curr_memory_usage = 0;
KEL_EXPORT std::int64_t __max_memory_usage = 0;

__thread std::int64_t __thread_local_fuel_used = 0;
__thread std::uint64_t __thread_local_runtime_signature = 0;
}
