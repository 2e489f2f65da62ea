// The children of kel bench: each challenge of a batch is generated and solved in a child
// process of its own (fork, then the same call as kel solve, the figures sent back through a
// pipe), a given number at a time.
//
// The parent owns every child: it ends a child that runs past the time limit, each child asks
// the kernel to end it when the parent dies, and SIGINT or SIGTERM make the parent end the
// running children and return what finished. Each row is handed on as its child finishes, so a
// batch stopped at any point keeps every finished row.
#pragma once

#include "host/bench_rows.h"
#include "host/lib/module.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kel::host {

// What one run of kel bench solves: the batch, or the shard of it whose indices are first,
// first + step, ...
struct Plan {
  Batch batch;
  std::uint64_t first = 0;
  std::uint64_t step = 1;
  std::int64_t jobs = 1;  // children running at a time
  bool solutions = false; // the children send the Solution text of their last delivery
  std::string host;       // the rows' host name

  // How many challenges the shard holds.
  std::uint64_t size() const {
    return first < batch.count ? (batch.count - first - 1) / step + 1 : 0;
  }
};

struct BatchRun {
  std::vector<Row> rows;  // in the order the children finished
  int interrupted_by = 0; // the signal (SIGINT, SIGTERM) that stopped the run early, or 0
};

// How the rows reach standard output, each as its child finishes.
struct RowOutput {
  std::string header;                          // written first, when not empty
  std::function<std::string(const Row&)> line; // a row's line, newline included; none: no rows
};

// Runs every challenge of `plan` through `module`, each in a child, and writes each finished
// row as `output` says. Whatever leaves the run early (a write that fails, a fork or pipe that
// fails, memory that runs out) ends the running children first. A progress line goes to
// standard error when that is a terminal.
BatchRun run_batch(const Module& module, const Plan& plan, const RowOutput& output);

} // namespace kel::host
