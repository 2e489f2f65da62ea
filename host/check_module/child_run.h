// Runs a piece of the check in a child process of its own, so that a module that crashes, hangs
// or ends the process takes only that child with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kel::host::check {

struct ChildRun {
  int status = 0;         // the child's exit status, when it exited
  int signal = 0;         // the signal that ended it, or 0
  bool timed_out = false; // killed at the time limit
  std::string output;     // everything the child wrote to standard output
  std::string errors;     // ... and to standard error
  std::string report;     // what `body` returned, when it returned

  // The child ended by itself with status `code` (not killed, not timed out).
  bool exited(int code) const { return !timed_out && signal == 0 && status == code; }
};

// The status of a child whose `body` threw: the exception's message is then its last line on
// standard error, after "kel: ".
inline constexpr int kChildFailed = 126;

// Forks; the child runs `body` and passes its result back through a pipe, then exits 0. The
// parent collects the child's standard output and error and its result, and kills it when it
// runs for more than `timeout_ms` (0: no limit). The child dies with the parent.
ChildRun run_in_child(const std::function<std::string()>& body, std::int64_t timeout_ms);

// "exit status 3", "killed by signal 11 (Segmentation fault)", "timed out after 60 s".
std::string how_it_ended(const ChildRun& run, std::int64_t timeout_ms);

} // namespace kel::host::check
