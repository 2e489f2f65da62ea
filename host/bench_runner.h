// The challenges of a batch through each of its settings: every challenge of the shard goes
// through every setting, one child each (bench_child.h), the settings of one challenge one
// after the other so that a batch stopped early has compared them on the same challenges; each
// row is written as its child ends, so a batch stopped at any point keeps every finished row.
#pragma once

#include "host/bench_plan.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kel::host {

// Where the rows go, each as its child ends.
struct RowSink {
  std::function<std::string(const Row&)> line; // a row's line on standard output; none: no rows
  int file = -1;         // --rows FILE, opened for appending: every row as a JSON line
  std::string file_name; // as errors name it
};

struct BatchRun {
  std::vector<std::vector<Row>> rows; // by setting, in the order the children ended
  int interrupted_by = 0;             // the signal (SIGINT, SIGTERM) that stopped the run, or 0
};

// Runs the plan's challenges through its settings. `held(setting, index)` passes over what
// earlier rows already hold; `expected(row)` gives a row's expected status before it is written.
BatchRun run_batch(const Plan& plan, const RowSink& sink,
                   const std::function<bool(std::size_t, std::uint64_t)>& held,
                   const std::function<std::optional<Satisfiability>(const Row&)>& expected);

} // namespace kel::host
