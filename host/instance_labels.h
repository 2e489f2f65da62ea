// Whether each challenge of a batch is satisfiable, known before the batch runs: from the
// --expected files, else from a cache of earlier labels, else from a labelling solver
// (`--label-with cadical`) run on the challenge under the batch's own limits.
//
// The labelling solver is any program that reads DIMACS on standard input and ends with the
// competitions' statuses, 10 for satisfiable and 20 for unsatisfiable (cadical, minisat, ...);
// anything else, or a limit that ends it, leaves the challenge unknown. It gets the challenge as
// kel's DIMACS writer spells it, the wall-clock and CPU-time limits, RLIMIT_AS for an
// address-space limit and RLIMIT_DATA for a memory limit. Each challenge is labelled in a child
// of its own (which reads it and hashes it), `jobs` at a time.
//
// The cache is a file of JSON lines, one a definite label ({"hash": ..., "status": "sat",
// "labelled_by": "cadical", "seconds": ...}), which --expected reads as well; each label the
// solver gives is appended as it comes, so an interrupted labelling keeps what it found.
#pragma once

#include "host/bench_plan.h"
#include "host/expected_status.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kel::host {

struct Label {
  std::optional<std::string> hash; // none when the challenge could not be read
  std::optional<Satisfiability> status;
};

struct LabelRun {
  std::map<std::uint64_t, Label> labels; // by challenge index
  int interrupted_by = 0;                // the stop signal, or 0
  std::uint64_t from_expected = 0, from_cache = 0, by_solver = 0, unknown = 0;
  std::string summary_line() const; // "labels:      ..." with its newline
};

// The command `solver` names as a program that can be run (a path, or a name found on PATH);
// an ExitError (status 2) naming --label-with otherwise.
std::string labelling_program(const std::string& solver);

// Labels every challenge of `plan`'s shard. `cache` (empty: none) is read when it exists and
// appended to; a cache that cannot be read or written is an ExitError.
LabelRun label_challenges(const Plan& plan, const ExpectedStatuses& expected,
                          const std::string& solver, const std::string& cache);

} // namespace kel::host
