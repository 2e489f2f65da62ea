// The metering ABI: the names of the runtime's routines and thread-local counters that the
// kel-meter pass inserts calls to and updates of, and the mix that fixes every block's signature
// constant and the start value of __runtime_signature. The pass and the runtime both include
// this header: the runtime defines its symbols under these names (asm labels), the pass emits
// references to the same names, and the constants are mixed the same way in every build.
#pragma once

#include <cstdint>
#include <string_view>

// __commit_tls(fuel, signature): commits the thread's pending figures plus the returning
// function's own; called at every normal return of a metered function.
#define KEL_ABI_COMMIT "__commit_tls"
// __check_fuel(amount): subtracts from the budget; called by __commit_tls only.
#define KEL_ABI_CHECK_FUEL "__check_fuel"
// The per-thread pending counters (initial-exec TLS).
#define KEL_ABI_FUEL_USED "__thread_local_fuel_used"
#define KEL_ABI_SIGNATURE_USED "__thread_local_runtime_signature"
// The counting build's section, one pointer to a RunUnit per translation unit, and its routine
// __kel_run_units(begin, end) that gives the section's bounds.
#define KEL_ABI_RUN_UNITS_SECTION "kel_meter_runs"
#define KEL_ABI_RUN_UNITS "__kel_run_units"

namespace kel::abi {

inline constexpr std::string_view kCommit = KEL_ABI_COMMIT;
inline constexpr std::string_view kCheckFuel = KEL_ABI_CHECK_FUEL;
inline constexpr std::string_view kFuelUsed = KEL_ABI_FUEL_USED;
inline constexpr std::string_view kSignatureUsed = KEL_ABI_SIGNATURE_USED;
inline constexpr std::string_view kRunUnitsSection = KEL_ABI_RUN_UNITS_SECTION;

// The routines that the pass calls: never metered themselves.
inline constexpr std::string_view kRoutines[] = {kCommit, kCheckFuel};

// The counting build's tables (the pass emits them, the profile's trainer reads them). The runs of
// one function: its blocks by position, then its counted edges, each keyed by its block's
// position and its successor's number (position << 32 | successor).
struct RunFunction {
  const char* name;
  std::uint64_t fingerprint;
  std::uint64_t blocks;
  std::uint64_t edges;
  std::uint64_t* runs; // blocks + edges entries
  const std::uint64_t* edge_keys;
};

// The tables of one translation unit, named by its source path as the compiler was given it.
struct RunUnit {
  const char* unit;
  std::uint64_t function_count;
  const RunFunction* functions;
};

// FNV-1a over the bytes of `name`.
constexpr std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The splitmix64 finaliser: every input bit reaches every output bit.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The signature constant of block number `position` (0 is the entry block) of the function
// named `function` (its symbol name). Never zero, so that every metered block leaves a trace.
constexpr std::uint64_t block_constant(std::string_view function, std::uint64_t position) {
  std::uint64_t c = mix64(name_hash(function) ^ mix64(position));
  return c != 0 ? c : 0x6b656c6d65746572ULL;
}

// The first record of a profile of the counting build's runs (meter/Profile.h).
inline constexpr std::string_view kProfileHeader = "kel-meter-profile 1";

// The value __runtime_signature holds when the module is loaded.
inline constexpr std::uint64_t kInitialRuntimeSignature = block_constant("__runtime_signature", 0);

} // namespace kel::abi
