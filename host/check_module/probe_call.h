// One call of a module's entry_point as the checks make it, inside a child process: the
// counters are set to known start values, the call's deliveries are judged as they arrive and
// the memory counters sampled at each, and after the call (and the release of any error value it
// returned) everything a host can see of it is read. A record crosses back to the parent as
// text.
#pragma once

#include "host/lib/module.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kel::host::check {

struct CallSetup {
  const satisfiability::Challenge* challenge = nullptr;
  std::optional<std::string> text;   // the hyperparameters text; absent: none
  std::uint64_t text_capacity = 0;   // its buffer's capacity, at least its length
  std::int64_t budget = 0;           // written into __fuel_remaining
  std::uint64_t start_signature = 0; // the memory counters start at 0
  std::int64_t refused_request = 0;  // the host refuses this request of the call (1-based); 0 none
};

struct CallRecord {
  std::int64_t fuel_left = 0;
  std::uint64_t signature = 0;
  // The memory counters right after the call, and once an error value it returned was released.
  std::int64_t total_after = 0, curr_after = 0, max_after = 0;
  std::int64_t total_released = 0, curr_released = 0;
  // The lowest __total_memory_usage seen after a higher one, at a delivery or after the call;
  // absent when it never decreased.
  std::optional<std::int64_t> total_fell_to;
  // The host allocator's tally once everything was released: requests (refused ones included),
  // bytes handed out (the text's buffer included) and bytes not given back.
  std::int64_t host_requests = 0, host_allocated = 0, host_outstanding = 0;
  std::optional<std::string> error; // the message of the returned error value
  std::uint64_t deliveries = 0;
  std::string delivery_problem;             // the first delivery that breaks the rules; "" none
  std::optional<std::uint64_t> unsatisfied; // clauses the last delivery leaves unsatisfied

  std::int64_t fuel_used(std::int64_t budget) const { return budget - fuel_left; }
};

// Makes the call. Runs in the child: the module is `module`, loaded there.
CallRecord probe_call(const Module& module, const CallSetup& setup);

std::string encode(const CallRecord& record);
// False when `text` is not an encoded record (the child did not get as far as writing one).
bool decode(const std::string& text, CallRecord& record);

} // namespace kel::host::check
