#include "host/bench_runner.h"

#include "host/cli.h"
#include "host/output_file.h"
#include "host/solve_report.h"
#include "kel-core/include/kel/core/failure.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::host {

namespace {

using Clock = std::chrono::steady_clock;

// What a child sends back first: plain bytes, well under PIPE_BUF, written at once. The Solution
// text of the last delivery follows when it was asked for.
struct ChildReport {
  std::int64_t deliveries;
  std::int64_t fuel_used;
  std::int64_t max_memory_usage;
  std::int64_t total_memory_usage;
  std::uint64_t runtime_signature;
  double seconds;
  bool satisfied;
  bool has_error;
  bool has_solution;
  char error[200];
};
static_assert(sizeof(ChildReport) < PIPE_BUF);

// The child's end of the signal plumbing: the parent's handlers are not its own, and only the
// parent decides when a child ends.
void become_child(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(exit_usage); // the parent died before the request was made
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGCHLD, SIG_DFL);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void run_child(const Module& module, const satisfiability::Track& track,
                            const satisfiability::Seed& seed, std::int64_t budget, bool solutions,
                            int out) {
  // The module writes on standard output only when it ends the process: its signature line then
  // travels through the same pipe as the report. Failure reports on standard error do not
  // belong in the bench's output.
  dup2(out, STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ChildReport report{};
  std::string solution;
  try {
    satisfiability::Challenge challenge = satisfiability::Challenge::generate_instance(seed, track);
    SolveResult result = solve_once(module, challenge, std::nullopt, budget);
    report.deliveries = static_cast<std::int64_t>(result.outcome.deliveries);
    report.fuel_used = result.fuel_used();
    report.max_memory_usage = result.outcome.after.max_memory_usage;
    report.total_memory_usage = result.outcome.after.total_memory_usage;
    report.runtime_signature = result.outcome.after.runtime_signature;
    report.seconds = result.outcome.seconds;
    report.satisfied = result.succeeded();
    if (result.outcome.error) {
      report.has_error = true;
      std::snprintf(report.error, sizeof report.error, "%s", result.outcome.error->c_str());
    }
    if (solutions && result.outcome.last_delivery) {
      report.has_solution = true;
      solution = solution_text_of(*result.outcome.last_delivery);
    }
  } catch (const Failure& failure) {
    report.has_error = true;
    std::snprintf(report.error, sizeof report.error, "cannot generate: %s", failure.message);
  }
  bool ok = write_all(out, reinterpret_cast<const char*>(&report), sizeof report) &&
            write_all(out, solution.data(), solution.size());
  _exit(ok ? exit_ok : exit_unwritten);
}

// The parent's signal handlers only note what happened. SIGCHLD, SIGINT and SIGTERM are blocked
// while a batch runs and let in only while the parent waits (ppoll), so no signal can come
// between a look at stop_signal and the wait that follows it, and none interrupts anything else:
// the write of a row to a reader that is slow to take it goes on however many children end.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_signal(int signal) {
  if (signal != SIGCHLD && stop_signal == 0) stop_signal = signal;
}

// Installs the handlers and blocks the signals for one run; puts both back afterwards.
class SignalPlumbing {
public:
  SignalPlumbing() {
    stop_signal = 0;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : kSignals)
      sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &waiting_mask_);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP;
    for (int i = 0; i < 3; ++i)
      sigaction(kSignals[i], &action, &old_[i]);
  }
  // A stop signal that is still pending is taken by the run's own handler before the old
  // handlers return.
  ~SignalPlumbing() {
    sigprocmask(SIG_SETMASK, &waiting_mask_, nullptr);
    for (int i = 0; i < 3; ++i)
      sigaction(kSignals[i], &old_[i], nullptr);
  }
  SignalPlumbing(const SignalPlumbing&) = delete;
  SignalPlumbing& operator=(const SignalPlumbing&) = delete;

  // poll() that lets the signals in while it waits; -1 with EINTR after one was handled.
  int wait(pollfd* fds, std::size_t count, const timespec* timeout) const {
    return ppoll(fds, count, timeout, &waiting_mask_);
  }
  // A child starts with the mask the run began with.
  void unblock_in_child() const { sigprocmask(SIG_SETMASK, &waiting_mask_, nullptr); }

private:
  static constexpr int kSignals[3] = {SIGCHLD, SIGINT, SIGTERM};
  sigset_t waiting_mask_{};
  struct sigaction old_[3]{};
};

struct Running {
  std::uint64_t index = 0;
  satisfiability::Seed seed{};
  int pipe = -1;
  Clock::time_point start;
  std::optional<Clock::time_point> deadline;
  std::string received;
  bool timed_out = false; // killed at the time limit
  bool stopped = false;   // killed because the whole run is stopping
};

// Reads what is there without blocking; true at the end of the stream.
bool read_available(Running& child) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(child.pipe, buffer, sizeof buffer);
    if (n > 0) {
      child.received.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

class Progress {
public:
  explicit Progress(std::uint64_t total) : total_(total), on_(isatty(STDERR_FILENO) == 1) {}
  void update(std::uint64_t done, std::uint64_t solved) {
    if (!on_) return;
    double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
    std::fprintf(stderr, "\r\033[K%llu/%llu done, %llu solved, %.1f/s, %.0f s left",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                 static_cast<unsigned long long>(solved), rate, left);
    std::fflush(stderr);
  }
  void finish() {
    if (on_) std::fprintf(stderr, "\r\033[K");
  }

private:
  std::uint64_t total_;
  bool on_;
  Clock::time_point start_ = Clock::now();
};

class Runner {
public:
  Runner(const Module& module, const Plan& plan, const RowOutput& output)
      : module_(module), plan_(plan), output_(output) {}

  BatchRun run() {
    flush_stdout(); // the rows go past the stream
    {
      SignalPlumbing signals;
      run_with(signals);
    } // a stop signal still pending comes in here, to the run's handler, and counts
    return {std::move(rows_), static_cast<int>(stop_signal)};
  }

private:
  void run_with(const SignalPlumbing& signals) {
    Progress progress(plan_.size());
    std::uint64_t next = plan_.first;
    std::uint64_t solved = 0;
    try {
      if (!output_.header.empty()) write_out(output_.header, signals);
      while (true) {
        if (stop_signal != 0 && !stopping_) {
          stopping_ = true;
          end_all(false);
        }
        while (!stopping_ && next < plan_.batch.count &&
               static_cast<std::int64_t>(running_.size()) < plan_.jobs) {
          start(next, signals);
          next = next + plan_.step < next ? plan_.batch.count : next + plan_.step;
        }
        if (running_.empty()) break;
        wait_for_news(signals);
        reap(solved, signals);
        progress.update(rows_.size(), solved);
        enforce_deadlines();
      }
    } catch (...) {
      // A row that cannot be written, memory that runs out: the children go first.
      end_all(true);
      throw;
    }
    progress.finish();
  }

  void start(std::uint64_t index, const SignalPlumbing& signals) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) fail("cannot create a pipe");
    satisfiability::Seed seed = offset_seed(plan_.batch.seed_base, index);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      fail("cannot fork a child process");
    }
    if (pid == 0) {
      become_child(parent);
      signals.unblock_in_child();
      close(fds[0]);
      run_child(module_, plan_.batch.track, seed, plan_.batch.fuel_budget, plan_.solutions, fds[1]);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    Running& child = running_[pid];
    child.index = index;
    child.seed = seed;
    child.pipe = fds[0];
    child.start = Clock::now();
    if (plan_.batch.timeout_ms > 0)
      child.deadline = child.start + std::chrono::milliseconds(plan_.batch.timeout_ms);
  }

  // Ends every running child and reaps it; `failing` drops their rows too.
  void end_all(bool failing) {
    for (auto& [pid, child] : running_) {
      kill(pid, SIGKILL);
      child.stopped = true;
    }
    if (!failing) return;
    for (auto& [pid, child] : running_) {
      int wstatus = 0;
      while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      close(child.pipe);
    }
    running_.clear();
  }

  [[noreturn]] void fail(const std::string& message) {
    int error = errno;
    end_all(true);
    throw ExitError{exit_usage, message + ": " + std::strerror(error)};
  }

  // Waits for a child's report, a child's end (SIGCHLD), a stop signal or the next deadline.
  void wait_for_news(const SignalPlumbing& signals) {
    std::vector<pollfd> fds;
    for (auto& [pid, child] : running_)
      if (child.pipe >= 0) fds.push_back({child.pipe, POLLIN, 0});
    std::optional<Clock::duration> timeout;
    Clock::time_point now = Clock::now();
    for (auto& [pid, child] : running_) {
      if (!child.deadline || child.timed_out) continue;
      Clock::duration left = std::max(Clock::duration::zero(), *child.deadline - now);
      timeout = timeout ? std::min(*timeout, left) : left;
    }
    timespec until{};
    if (timeout) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count();
      until = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    }
    signals.wait(fds.data(), fds.size(), timeout ? &until : nullptr);
    // Keep the pipes flowing: a child's Solution text may be larger than a pipe holds.
    for (auto& [pid, child] : running_)
      if (child.pipe >= 0 && read_available(child)) {
        close(child.pipe);
        child.pipe = -1;
      }
  }

  void enforce_deadlines() {
    Clock::time_point now = Clock::now();
    for (auto& [pid, child] : running_)
      if (child.deadline && !child.timed_out && !child.stopped && now >= *child.deadline) {
        kill(pid, SIGKILL);
        child.timed_out = true;
      }
  }

  void reap(std::uint64_t& solved, const SignalPlumbing& signals) {
    for (;;) {
      int wstatus = 0;
      pid_t pid = waitpid(-1, &wstatus, WNOHANG);
      if (pid < 0 && errno == EINTR) continue;
      if (pid <= 0) return;
      auto it = running_.find(pid);
      if (it == running_.end()) continue;
      Running child = std::move(it->second);
      running_.erase(it);
      if (child.pipe >= 0) {
        // The child is gone, so the stream ends once what it wrote is read.
        fcntl(child.pipe, F_SETFL, fcntl(child.pipe, F_GETFL) & ~O_NONBLOCK);
        read_available(child);
        close(child.pipe);
      }
      // A child ended for the run's stop did not finish; one that exited by itself did.
      if (child.stopped && !WIFEXITED(wstatus)) continue;
      Row row = finish(child, wstatus);
      if (row.outcome == Outcome::solved) ++solved;
      if (output_.line) write_out(output_.line(row), signals);
      rows_.push_back(std::move(row));
    }
  }

  // Writes `text` to standard output whole, however slowly its reader takes it. Once the run is
  // stopping, only what the output takes at once: a reader that no longer reads must not hold
  // the stop (a row cut then stays cut, and kel report skips a torn last line).
  void write_out(std::string_view text, const SignalPlumbing& signals) {
    while (!text.empty()) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      const timespec now{0, 0};
      const int ready = signals.wait(&out, 1, stop_signal != 0 ? &now : nullptr);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return;
      // Room for PIPE_BUF bytes at least, so the write does not wait; or an error, which the
      // write reports.
      const ssize_t n =
          write(STDOUT_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
      if (n < 0) stdout_write_failed(errno);
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  Row finish(const Running& child, int wstatus) {
    Row row;
    row.batch = plan_.batch;
    row.index = child.index;
    row.seed = child.seed;
    row.host = plan_.host;
    row.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    row.seconds = std::chrono::duration<double>(Clock::now() - child.start).count();
    const std::string& received = child.received;
    ChildReport report{};
    if (received.size() >= sizeof report) std::memcpy(&report, received.data(), sizeof report);
    if (WIFEXITED(wstatus) && row.status == 0 && received.size() >= sizeof report) {
      row.deliveries = report.deliveries;
      row.fuel_used = report.fuel_used;
      row.seconds = report.seconds;
      row.max_memory_usage = report.max_memory_usage;
      row.total_memory_usage = report.total_memory_usage;
      row.runtime_signature = report.runtime_signature;
      if (report.has_solution) row.solution_text = received.substr(sizeof report);
      if (report.has_error) {
        row.outcome = Outcome::error;
        row.error = report.error;
      } else {
        row.outcome = report.satisfied ? Outcome::solved : Outcome::unsolved;
      }
    } else if (child.timed_out && WIFSIGNALED(wstatus)) {
      row.outcome = Outcome::timeout;
    } else if (WIFEXITED(wstatus) && row.status == exit_exhausted) {
      row.outcome = Outcome::fuel;
      row.fuel_used = plan_.batch.fuel_budget;
      // "\nRuntime signature: N\n", as the module printed it before ending the child.
      std::size_t at = received.find("Runtime signature: ");
      if (at != std::string::npos)
        row.runtime_signature = std::strtoull(received.c_str() + at + 19, nullptr, 10);
    } else {
      row.outcome = Outcome::error;
      if (WIFSIGNALED(wstatus))
        row.error = std::string("ended by signal ") + strsignal(WTERMSIG(wstatus));
      else if (row.status == exit_refused)
        row.error = "allocation refused";
      else
        row.error = "child ended with status " + std::to_string(row.status);
    }
    return row;
  }

  const Module& module_;
  const Plan& plan_;
  const RowOutput& output_;
  std::map<pid_t, Running> running_;
  std::vector<Row> rows_;
  bool stopping_ = false;
};

} // namespace

BatchRun run_batch(const Module& module, const Plan& plan, const RowOutput& output) {
  return Runner(module, plan, output).run();
}

} // namespace kel::host
