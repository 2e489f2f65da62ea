// Child processes run a given number at a time, as `kel bench` runs its challenges: each job in
// a child of its own (fork, no exec), which reports through a pipe of its own while its standard
// output goes to a second pipe; the parent watches them all and collects what each wrote, its
// exit status, its resource usage and its wall time when it ends.
//
// The parent owns every child: it kills a child that runs past its wall-clock limit, each child
// asks the kernel to end it when the parent dies, and SIGINT or SIGTERM make the parent kill the
// running children and return the signal. Whatever else leaves a run early (a write that fails,
// a fork or pipe that fails, memory that runs out) kills the running children first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace kel::host {

// What the parent saw of a child that ended.
struct ChildEnd {
  int wstatus = 0; // as wait4 gives it
  rusage usage{};  // the child's own, as wait4 gives it
  double wall_seconds = 0;
  bool timed_out = false; // the parent killed it at its wall-clock limit
  std::string report;     // what it wrote on its report pipe
  std::string output;     // its standard output, at most kKeptOutputBytes of it

  static constexpr std::size_t kKeptOutputBytes = 1 << 16;
};

// One job as a child runs it.
struct ChildLaunch {
  // Runs in the child, with standard output already the output pipe and standard error
  // /dev/null; `report` is the report pipe's descriptor. Ends the child itself (_exit); should
  // it return, the child ends with status 0.
  std::function<void(int report)> main;
  std::int64_t timeout_ms = 0; // the child's wall-clock limit; 0 for none
};

class ChildPool {
public:
  explicit ChildPool(std::int64_t jobs) : jobs_(jobs) {}
  ChildPool(const ChildPool&) = delete;
  ChildPool& operator=(const ChildPool&) = delete;

  // Runs jobs 0 .. count - 1 in that order, at most `jobs` children at a time: `launch(i)` says
  // how, or nothing to pass job i over; `ended(i, end)` is called in the parent as each child
  // ends by itself or at its limit, never for one killed because the run is stopping. Returns
  // the stop signal (SIGINT, SIGTERM) that ended the run early, or 0. `progress`, when set, is
  // shown on standard error after each end when that is a terminal.
  int run(std::uint64_t count,
          const std::function<std::optional<ChildLaunch>(std::uint64_t)>& launch,
          const std::function<void(std::uint64_t, const ChildEnd&)>& ended,
          const std::function<std::string()>& progress = nullptr);

  // For `ended`: writes `text` to standard output whole, however slowly its reader takes it.
  // Once the run is stopping, only what the output takes at once: a reader that no longer reads
  // must not hold the stop (a row cut then stays cut, and kel report skips a torn last line).
  void write_stdout(std::string_view text);

  // Whether a stop signal has come in.
  bool stopping() const;

  class Signals; // the run's signal plumbing, in child_pool.cpp

private:
  std::int64_t jobs_;
  const Signals* signals_ = nullptr; // while run() runs
};

// Writes all of `size` bytes to `fd`, taking interrupted writes in its stride; false on a
// failure, with errno set.
bool write_all(int fd, const void* data, std::size_t size);

} // namespace kel::host
