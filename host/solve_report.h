// One solve call as `kel solve` and every `kel bench` child make it, and its reports: one JSON
// object per line, the human summary, the competition form.
#pragma once

#include "host/lib/module.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kel::host {

inline constexpr std::int64_t kDefaultFuel = INT64_MAX;

struct SolveResult {
  CallOutcome outcome;
  bool satisfied = false; // the host's own check of the last delivery
  std::uint64_t num_variables = 0;
  std::uint64_t num_clauses = 0;

  std::int64_t fuel_used() const { return outcome.fuel_budget - outcome.after.fuel_remaining; }
  // The call's success as the exit status sees it: satisfied and no error returned.
  bool succeeded() const { return satisfied && !outcome.error; }
};

// Writes the budget, makes the call (standard output flushed first, so that a module ending the
// process cannot lose or repeat anything buffered) and checks the last delivery.
SolveResult solve_once(const Module& module, const satisfiability::Challenge& challenge,
                       const std::optional<std::string>& hyperparameters, std::int64_t budget);

// The fields of `kel solve --format json`, one object, no trailing newline; its "outcome" is
// "solved", "unsolved" or "error".
std::string json_report(const SolveResult& result);
// The same object for a call that did not return: `outcome` "fuel" (the module ended the
// process on an exhausted budget) or "timeout", with what is known of it (the counters, when
// they could be read; the signature; the seconds so far) and null for the rest.
std::string json_cut_short_report(const char* outcome, std::int64_t budget,
                                  const std::optional<Counters>& counters, double seconds);
// The human summary, several lines, each ending in a newline.
std::string text_report(const SolveResult& result);
// "s SATISFIABLE" and the "v ... 0" lines, or "s UNKNOWN".
std::string competition_report(const SolveResult& result);

// The last delivery as a string of 0 and 1 (entry 0 is variable 1).
std::string bits_of(const std::vector<std::uint8_t>& variables);
// The Solution text of a delivery.
std::string solution_text_of(const std::vector<std::uint8_t>& variables);

} // namespace kel::host
