// Helpers of the metering tests: challenges that preprocessing alone solves (their charges are
// the same in every process), the metered probe library, and runs in a child process for the
// calls that end the process.
#pragma once

#include "host/lib/module.h"
#include "kel-binary/include/kel/host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kel::metering {

// Only unit clauses, some repeated, over `num_variables` variables: preprocessing forces every
// variable, so the solver takes no hash keys and every call charges exactly the same.
class UnitChallenge {
public:
  explicit UnitChallenge(std::uint64_t num_variables);
  UnitChallenge(const UnitChallenge&) = delete;
  const kel_challenge& record() const { return record_; }

private:
  std::vector<std::vector<std::int32_t>> clauses_;
  std::vector<kel_list> lists_;
  kel_challenge record_{};
};

// The metered module at `path`, loaded once per process.
const host::Module& module_at(const std::string& path);

// Fuel used by one call with an ample budget (the signature is left as the call leaves it).
std::int64_t fuel_of_call(const host::Module& module, const kel_challenge& challenge);

inline constexpr std::int64_t kAmpleBudget = std::int64_t{1} << 50;

// How a child process ended: its exit status (or -signal), everything it wrote to standard
// output, and the report that `body` returned when it returned.
struct ChildOutcome {
  int status = 0;
  std::string output;
  std::string report;
};
ChildOutcome run_in_child(const std::function<std::string()>& body);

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
