#include "host/child_pool.h"

#include "host/cli.h"
#include "host/output_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kel::host {

namespace {

using Clock = std::chrono::steady_clock;

// The parent's signal handlers only note what happened. SIGCHLD, SIGINT and SIGTERM are blocked
// while a run goes on and let in only while the parent waits (ppoll), so no signal can come
// between a look at stop_signal and the wait that follows it, and none interrupts anything else:
// the write of a row to a reader that is slow to take it goes on however many children end.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_signal(int signal) {
  if (signal != SIGCHLD && stop_signal == 0) stop_signal = signal;
}

// The child's end of the signal plumbing: the parent's handlers are not its own, and only the
// parent decides when a child ends.
void become_child(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(exit_usage); // the parent died before the request was made
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGCHLD, SIG_DFL);
}

struct Running {
  std::uint64_t job = 0;
  int report = -1; // the pipes' read ends; -1 once they have ended
  int output = -1;
  Clock::time_point start;
  std::optional<Clock::time_point> deadline;
  std::string received;
  std::string printed;
  bool timed_out = false; // killed at the time limit
  bool stopped = false;   // killed because the whole run is stopping
};

// Reads what is there without blocking, keeping at most `keep` bytes in all; true at the end of
// the stream.
bool read_available(int fd, std::string& into, std::size_t keep) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer,
                  std::min(static_cast<std::size_t>(n), keep - std::min(keep, into.size())));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

void drain(int& fd, std::string& into, std::size_t keep) {
  if (fd >= 0 && read_available(fd, into, keep)) {
    close(fd);
    fd = -1;
  }
}

// At the child's end: the streams end once what it wrote is read.
void drain_to_end(int& fd, std::string& into, std::size_t keep) {
  if (fd < 0) return;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  read_available(fd, into, keep);
  close(fd);
  fd = -1;
}

} // namespace

// Installs the handlers and blocks the signals for one run; puts both back afterwards.
class ChildPool::Signals {
public:
  Signals() {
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
  ~Signals() {
    sigprocmask(SIG_SETMASK, &waiting_mask_, nullptr);
    for (int i = 0; i < 3; ++i)
      sigaction(kSignals[i], &old_[i], nullptr);
  }
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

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

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ChildPool::stopping() const {
  return stop_signal != 0;
}

void ChildPool::write_stdout(std::string_view text) {
  while (!text.empty()) {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    const timespec now{0, 0};
    const int ready = signals_->wait(&out, 1, stop_signal != 0 ? &now : nullptr);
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

namespace {

class Run {
public:
  Run(std::int64_t jobs, const ChildPool::Signals& signals) : jobs_(jobs), signals_(signals) {}

  void go(std::uint64_t count,
          const std::function<std::optional<ChildLaunch>(std::uint64_t)>& launch,
          const std::function<void(std::uint64_t, const ChildEnd&)>& ended,
          const std::function<std::string()>& progress) {
    const bool show = progress && isatty(STDERR_FILENO) == 1;
    std::uint64_t next = 0;
    try {
      while (true) {
        if (stop_signal != 0 && !stopping_) {
          stopping_ = true;
          end_all(false);
        }
        while (!stopping_ && next < count && static_cast<std::int64_t>(running_.size()) < jobs_) {
          std::optional<ChildLaunch> job = launch(next);
          if (job) start(next, *job);
          ++next;
        }
        if (running_.empty()) break;
        wait_for_news();
        reap(ended);
        if (show) {
          std::fprintf(stderr, "\r\033[K%s", progress().c_str());
          std::fflush(stderr);
        }
        enforce_deadlines();
      }
    } catch (...) {
      // A row that cannot be written, memory that runs out: the children go first.
      end_all(true);
      throw;
    }
    if (show) std::fprintf(stderr, "\r\033[K");
  }

private:
  void start(std::uint64_t job, const ChildLaunch& launch) {
    int report[2], output[2];
    if (pipe2(report, O_CLOEXEC) != 0) fail("cannot create a pipe");
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(report[0]);
      close(report[1]);
      fail("cannot create a pipe");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
      for (int fd : {report[0], report[1], output[0], output[1]})
        close(fd);
      fail("cannot fork a child process");
    }
    if (pid == 0) {
      become_child(parent);
      signals_.unblock_in_child();
      close(report[0]);
      close(output[0]);
      dup2(output[1], STDOUT_FILENO);
      close(output[1]);
      // Failure reports on standard error do not belong in the parent's output.
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
      }
      launch.main(report[1]);
      _exit(exit_ok);
    }
    close(report[1]);
    close(output[1]);
    for (int fd : {report[0], output[0]})
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    Running& child = running_[pid];
    child.job = job;
    child.report = report[0];
    child.output = output[0];
    child.start = Clock::now();
    if (launch.timeout_ms > 0)
      child.deadline = child.start + std::chrono::milliseconds(launch.timeout_ms);
  }

  // Ends every running child and reaps it; `failing` drops them too.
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
      for (int fd : {child.report, child.output})
        if (fd >= 0) close(fd);
    }
    running_.clear();
  }

  [[noreturn]] void fail(const std::string& message) {
    int error = errno;
    end_all(true);
    throw ExitError{exit_usage, message + ": " + std::strerror(error)};
  }

  // Waits for a child's report, a child's end (SIGCHLD), a stop signal or the next deadline.
  void wait_for_news() {
    std::vector<pollfd> fds;
    for (auto& [pid, child] : running_)
      for (int fd : {child.report, child.output})
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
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
    signals_.wait(fds.data(), fds.size(), timeout ? &until : nullptr);
    // Keep the pipes flowing: a child may write more than a pipe holds.
    for (auto& [pid, child] : running_) {
      drain(child.report, child.received, SIZE_MAX);
      drain(child.output, child.printed, ChildEnd::kKeptOutputBytes);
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

  void reap(const std::function<void(std::uint64_t, const ChildEnd&)>& ended) {
    for (;;) {
      int wstatus = 0;
      rusage usage{};
      pid_t pid = wait4(-1, &wstatus, WNOHANG, &usage);
      if (pid < 0 && errno == EINTR) continue;
      if (pid <= 0) return;
      auto it = running_.find(pid);
      if (it == running_.end()) continue;
      Running child = std::move(it->second);
      running_.erase(it);
      ChildEnd end;
      end.wall_seconds = std::chrono::duration<double>(Clock::now() - child.start).count();
      drain_to_end(child.report, child.received, SIZE_MAX);
      drain_to_end(child.output, child.printed, ChildEnd::kKeptOutputBytes);
      // A child ended for the run's stop did not finish; one that exited by itself did.
      if (child.stopped && !WIFEXITED(wstatus)) continue;
      end.wstatus = wstatus;
      end.usage = usage;
      end.timed_out = child.timed_out;
      end.report = std::move(child.received);
      end.output = std::move(child.printed);
      ended(child.job, end);
    }
  }

  std::int64_t jobs_;
  const ChildPool::Signals& signals_;
  std::map<pid_t, Running> running_;
  bool stopping_ = false;
};

} // namespace

int ChildPool::run(std::uint64_t count,
                   const std::function<std::optional<ChildLaunch>(std::uint64_t)>& launch,
                   const std::function<void(std::uint64_t, const ChildEnd&)>& ended,
                   const std::function<std::string()>& progress) {
  flush_stdout(); // what `ended` writes goes past the stream
  {
    Signals signals;
    signals_ = &signals;
    try {
      Run(jobs_, signals).go(count, launch, ended, progress);
    } catch (...) {
      signals_ = nullptr;
      throw;
    }
    signals_ = nullptr;
  } // a stop signal still pending comes in here, to the run's handler, and counts
  return static_cast<int>(stop_signal);
}

} // namespace kel::host
