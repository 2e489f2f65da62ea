/*
 * Forks a child whose standard output, standard error and report descriptor each lead into a pipe,
 * and gathers all three in the parent until they close. Only then is the child reaped and its wait
 * status decoded. A failed pipe, fork, poll or wait aborts.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::test {

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

ChildOutcome run_in_child(const std::function<void(int)>& body) {
  int pipes[3][2];
  for (auto& p : pipes)
    if (::pipe(p) != 0) std::abort();
  // Whatever the parent has buffered must not be flushed a second time by the child.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::dup2(pipes[0][1], STDOUT_FILENO);
    ::dup2(pipes[1][1], STDERR_FILENO);
    for (auto& p : pipes)
      ::close(p[0]);
    ::close(pipes[0][1]);
    ::close(pipes[1][1]);
    body(pipes[2][1]);
    // _exit does not flush stdio buffers, so text the body printed could be lost without this.
    std::fflush(stdout);
    ::_exit(0);
  }
  // A pipe reports end of file only once no write end is open; keeping these would make the loop
  // below wait forever.
  for (auto& p : pipes)
    ::close(p[1]);

  ChildOutcome outcome;
  std::string* sinks[3] = {&outcome.out, &outcome.err, &outcome.report};
  pollfd fds[3];
  for (int i = 0; i < 3; ++i)
    fds[i] = {pipes[i][0], POLLIN, 0};
  int open_count = 3;
  char buffer[4096];
  // Polling all three together keeps the child from stalling on one full pipe while the parent
  // waits on another.
  while (open_count > 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the remaining slots keep matching their sinks.
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) std::abort();
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

} // namespace kel::test
