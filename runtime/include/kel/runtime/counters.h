// The counters the module exports to its host, and the per-thread pending charges that the
// metering pass writes at every block. Names and types of the exported counters are part of the
// host contract. The pending counters and the routines that the pass calls take their symbol
// names from abi.h (asm labels), which the pass reads too.
#pragma once

#include "runtime/include/kel/runtime/abi.h"

#include <cstdint>

extern "C" {
extern std::int64_t __fuel_remaining;
extern std::uint64_t __runtime_signature;
extern std::int64_t __total_memory_usage;
extern std::int64_t __curr_memory_usage;
extern std::int64_t __max_memory_usage;

// Initial-exec TLS: reached with one segment-relative access, no __tls_get_addr call.
extern __thread std::int64_t __thread_local_fuel_used __asm__(KEL_ABI_FUEL_USED)
    __attribute__((tls_model("initial-exec")));
extern __thread std::uint64_t __thread_local_runtime_signature __asm__(KEL_ABI_SIGNATURE_USED)
    __attribute__((tls_model("initial-exec")));

// Commits the calling thread's pending charge and signature, together with `fuel` and
// `signature`, the returning function's figures not yet added to them; the metering pass calls
// it at every normal return of a metered function.
void __commit_tls(std::int64_t fuel, std::uint64_t signature) __asm__(KEL_ABI_COMMIT);
// Subtracts `amount` from the budget; ends the process with status 87 when it goes negative.
void __check_fuel(std::int64_t amount) __asm__(KEL_ABI_CHECK_FUEL);
}

namespace kel::rt {
// The build-time start value of __runtime_signature, mixed like the block constants.
inline constexpr std::uint64_t kInitialRuntimeSignature = kel::abi::kInitialRuntimeSignature;
} // namespace kel::rt
