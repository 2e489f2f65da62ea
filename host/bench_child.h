// One challenge of `kel bench` in its child: the limits set on the process, the instance read
// (or generated) and named by its hash, the same call as `kel solve`, and the report sent back
// through the pipe; then, in the parent, the row made of that report and of how the child
// ended (its status, its resource usage, the limit that ended it).
//
// The child reports in up to two messages: the instance's hash as soon as it is known (so that
// a row of a child killed later still names it), then the call's figures; or, when the process
// ends through exit() in the middle of the call (the module's exhausted budget, a refused
// allocation), what the host knows at that moment, written by an exit handler.
#pragma once

#include "host/bench_rows.h"
#include "host/child_pool.h"
#include "host/lib/module.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kel::host {

// Where a challenge comes from: a file, or the generator.
struct ChallengeSource {
  std::optional<std::string> instance;        // a DIMACS file, plain or compressed
  std::optional<satisfiability::Track> track; // or the generator's track
  satisfiability::Seed seed{};                // the seed handed to the solver (and generator)
};

// Reads the challenge a source names, holding at most `memory_limit` bytes for a file's clauses
// (none: no limit). Null with `error` set when it cannot; `over_budget` tells that the limit
// was what stopped it. A generator's failure is an error too.
std::optional<satisfiability::Challenge> load_source(const ChallengeSource& source,
                                                     std::optional<std::int64_t> memory_limit,
                                                     std::string& error, bool& over_budget);

// Sets the per-process limits of `batch` on the calling process: RLIMIT_CPU (the hard limit a
// second above, so that SIGXCPU, not SIGKILL, ends it at the soft one), RLIMIT_AS, and no core
// files. `data_limit` sets RLIMIT_DATA too (for a program that has no host allocator).
void set_process_limits(const Batch& batch, bool data_limit = false);

struct SolveJob {
  std::string module_path;        // the module as the command line names it
  const Module* module = nullptr; // and as the parent loaded it
  const std::optional<std::string>* hyperparameters = nullptr;
  ChallengeSource source;
  Batch batch;
  bool solution = false; // send the Solution text of the last delivery
};

// The child's whole work; it ends the process. Under an address-space limit the child first
// runs kel afresh (exec), so that the limit holds the whole process as it would any program
// started under it: a forked child would share the parent's mappings, the heap's reserved arena
// among them, which the limit cannot take back.
[[noreturn]] void run_solve_child(const SolveJob& job, int report);

// The first argument by which kel runs as such a fresh child, and its entry point there.
inline constexpr const char* kSolveChildWord = "--solve-child";
int solve_child_main(int argc, char** argv);

// The row of a child that ended: the job's own fields, and what the child reported and how it
// ended. The row's expected status is left for the caller.
Row solve_row(const SolveJob& job, const ChildEnd& end);

} // namespace kel::host
