/*
 * Runs a function in a forked child and brings back its standard output, standard error and
 * returned string over three pipes. The parent polls the pipes until each one ends or the time
 * limit passes, then reaps the child and stores how it ended in a ChildRun. how_it_ended turns
 * that record into words.
 */
#include "host/check_module/child_run.h"

#include "host/child_pool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::host::check {
namespace {

[[noreturn]] void run_child(const std::function<std::string()>& body, int out, int err, int report,
                            pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal is only sent for a parent that dies after the prctl call, so a parent already
  // gone is caught here by comparing with the pid taken before the fork.
  if (getppid() != parent) _exit(125);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  std::string result;
  try {
    result = body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kel: %s\n", e.what());
    std::fflush(nullptr);
    _exit(kChildFailed);
  }
  // _exit does not flush stdio, so text that body left in the buffers would be lost without this.
  std::fflush(nullptr);
  if (!write_all(report, result.data(), result.size())) _exit(125);
  _exit(0);
}

} // namespace

ChildRun run_in_child(const std::function<std::string()>& body, std::int64_t timeout_ms) {
  int pipes[3][2];
  for (auto& p : pipes)
    if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for a check");
  std::fflush(nullptr); // nothing buffered may be written twice
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start a process for a check");
  if (pid == 0) run_child(body, pipes[0][1], pipes[1][1], pipes[2][1], parent);
  // The parent's copies of the write ends must go, or the reads below would never see end of file.
  for (auto& p : pipes)
    close(p[1]);

  ChildRun run;
  std::string* sinks[3] = {&run.output, &run.errors, &run.report};
  pollfd fds[3];
  for (int i = 0; i < 3; ++i)
    fds[i] = {pipes[i][0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int open_pipes = 3;
  while (open_pipes > 0) {
    int wait_ms = -1;
    if (timeout_ms > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) {
        run.timed_out = true;
        kill(pid, SIGKILL);
        break;
      }
      // poll takes an int, so a long limit is waited out in slices of at most 2^30 ms, about 12
      // days, with the time left worked out anew each round.
      wait_ms = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    }
    if (poll(fds, 3, wait_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < 3; ++i) {
      // A hang-up without data counts as an event too: the read then returns 0, which closes the
      // pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !run.timed_out) run.signal = WTERMSIG(status);
  return run;
}

std::string how_it_ended(const ChildRun& run, std::int64_t timeout_ms) {
  // Tested first because a child killed at the limit has signal left at 0 and would otherwise read
  // as exit status 0.
  if (run.timed_out)
    return "still running after " + std::to_string(timeout_ms) + " ms (see --timeout)";
  if (run.signal != 0) {
    const char* name = strsignal(run.signal);
    return "killed by signal " + std::to_string(run.signal) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "exit status " + std::to_string(run.status);
}

} // namespace kel::host::check
