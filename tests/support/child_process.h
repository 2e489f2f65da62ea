// Runs a piece of a test in a forked child process, for outcomes that end the process (an
// exhausted budget, a refused allocation) and for calls that must start from one shared state:
// the body's standard output and error are captured, and what it writes to its report
// descriptor comes back beside them.
#pragma once

#include <functional>
#include <string>

namespace kel::test {

struct ChildOutcome {
  bool exited = false; // ended through exit/_exit (else: by a signal)
  int exit_code = -1;  // its status when it exited
  int signal = 0;      // the signal that ended it otherwise
  std::string out;     // everything it wrote to standard output
  std::string err;     // everything it wrote to standard error
  std::string report;  // everything the body wrote to its report descriptor

  // The exit status, or minus the signal that ended it.
  int status() const { return exited ? exit_code : -signal; }
};

// Forks; the child runs body(report_fd) with its standard output and error captured, and when
// body returns it flushes standard output and ends with _exit(0). The parent collects the
// three streams and the way the child ended.
ChildOutcome run_in_child(const std::function<void(int report_fd)>& body);

// Writes all of `text` to `fd` (a report descriptor).
void write_all(int fd, const std::string& text);

} // namespace kel::test
