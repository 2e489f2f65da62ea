// Helpers of the metering tests: challenges that preprocessing alone solves (their charges are
// the same in every process) and the metered probe library.
#pragma once

#include "host/lib/module.h"
#include "kel-binary/include/kel/host.h"
#include "tests/support/test_challenge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kel::metering {

// Only unit clauses, some repeated, over `num_variables` variables: preprocessing forces every
// variable, so the solver takes no hash keys and every call charges exactly the same.
test::TestChallenge unit_challenge(std::uint64_t num_variables);

// Fuel used by one call with an ample budget (the signature is left as the call leaves it).
std::int64_t fuel_of_call(const host::Module& module, const kel_challenge& challenge);

inline constexpr std::int64_t kAmpleBudget = std::int64_t{1} << 50;

// The exact output of an exhausted budget.
std::string signature_line(std::uint64_t signature);

// The probe library: a few metered functions with the runtime's counters and commit.
class Probe {
public:
  explicit Probe(const std::string& path);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  std::int64_t fuel() const { return __atomic_load_n(fuel_, __ATOMIC_RELAXED); }
  std::uint64_t signature() const { return __atomic_load_n(signature_, __ATOMIC_RELAXED); }
  void set_fuel(std::int64_t v) const { *fuel_ = v; }
  void set_signature(std::uint64_t v) const { *signature_ = v; }
  // Calls the probe function `name` (std::uint64_t(std::uint64_t)) with `arg`.
  std::uint64_t call(const char* name, std::uint64_t arg) const;
  // The address of the library's symbol `name`, or null.
  void* symbol(const char* name) const;

private:
  void* handle_ = nullptr;
  std::int64_t* fuel_ = nullptr;
  std::uint64_t* signature_ = nullptr;
};

} // namespace kel::metering
