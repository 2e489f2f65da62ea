/*
 * Finds out whether the challenges of a plan are satisfiable, asking known results first, then a
 * cache file, then an external solver. A child from the pool loads one challenge, hashes it, goes
 * through these sources and reports one fixed-size message; if the solver is needed, the child
 * starts it as a separate process and feeds it DIMACS text through a pipe. The pool's end callback
 * counts the labels by source and appends the solver's to the cache. The cache is read once,
 * before the pool runs, so labels found in a run serve later runs.
 */
#include "host/instance_labels.h"

#include "host/child_pool.h"
#include "host/cli.h"
#include "host/instance_hash.h"
#include "host/report_text.h"
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::host {

namespace {

using Clock = std::chrono::steady_clock;

// Says who was asked last, not that an answer was found: kBySolver goes with status 0 when the
// solver gave none.
enum Source : char { kNone = 0, kFromExpected = 'e', kFromCache = 'c', kBySolver = 's' };

// The label child's one message, written at its end.
struct LabelMessage {
  // Sent as raw bytes, so the struct has plain values and no pointers, and `hash` has no
  // terminating zero. The defaults describe a challenge that could not be loaded: no hash,
  // unknown, no source.
  bool has_hash = false;
  char hash[64] = {};
  int status = 0; // 0 unknown, 1 sat, 2 unsat
  char source = kNone;
  double seconds = 0; // the solver's run
};
// POSIX writes up to PIPE_BUF bytes to a pipe in one piece; a message that outgrows this stops the
// build.
static_assert(sizeof(LabelMessage) < PIPE_BUF);

// The solver's process in the label child, and whether the child's timer ended it.
volatile pid_t solver_pid = 0;
volatile std::sig_atomic_t solver_timed_out = 0;

// The solver runs in a process group of its own, so that what it starts ends with it.
extern "C" void on_solver_deadline(int) {
  // The minus sign addresses the whole process group. The test matters because kill with 0 would
  // signal the caller's own group.
  if (solver_pid > 0) kill(-solver_pid, SIGKILL);
  solver_timed_out = 1;
}

// Runs `program` with the DIMACS text of `challenge` on its standard input, under the batch's
// limits; its status (10, 20, ...) or -1 when it did not exit by itself.
int run_solver(const std::string& program, const satisfiability::Challenge& challenge,
               const Batch& batch, double& seconds) {
  int in[2];
  // Both ends close on exec, so the solver keeps just the copy dup2 makes of the read end. If it
  // also held the write end, its input would not come to an end.
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent id shows that.
    if (getppid() != parent) _exit(127);
    dup2(in[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    set_process_limits(batch, true);
    // An ignored signal stays ignored across exec, so the solver is given the default back
    // whatever this process had.
    std::signal(SIGPIPE, SIG_DFL);
    execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached when exec fails; 127 is neither 10 nor 20, so the label comes out unknown.
    _exit(127);
  }
  setpgid(pid, pid); // as the child does: whichever comes first
  // Set before the timer is armed, since the handler reads it.
  solver_pid = pid;
  // If the read end stayed open here, a solver that quits early could leave the write below
  // blocked on a full pipe instead of failing.
  close(in[0]);
  if (batch.timeout_ms > 0) {
    struct sigaction action {};
    action.sa_handler = on_solver_deadline; // no SA_RESTART: a write that waits is cut short
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    // The interval stays zero, so the timer fires once: 2500 ms becomes 2 s and 500000 us.
    itimerval timer{};
    timer.it_value.tv_sec = batch.timeout_ms / 1000;
    timer.it_value.tv_usec = static_cast<suseconds_t>(batch.timeout_ms % 1000 * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  // A solver may stop reading early (a contradiction found, a limit): its end of the pipe
  // closing is no failure of ours.
  std::signal(SIGPIPE, SIG_IGN);
  // fclose also closes the pipe, which is the solver's end of input. It has to come before the
  // wait, or each process could wait for the other.
  if (std::FILE* out = fdopen(in[1], "w")) {
    satisfiability::write_dimacs(challenge, out);
    std::fclose(out);
  } else {
    close(in[1]);
  }
  int wstatus = 0;
  // The deadline's handler interrupts the wait, and the killed solver must still be reaped.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Once the deadline has struck, an exit status is not taken, even if the solver got to exit by
  // itself.
  if (solver_timed_out || !WIFEXITED(wstatus)) return -1;
  return WEXITSTATUS(wstatus);
}

[[noreturn]] void run_label_child(const ChallengeSource& source, const Batch& batch,
                                  const ExpectedStatuses& expected, const ExpectedStatuses& cache,
                                  const std::string& program, int report) {
  LabelMessage message;
  std::string error;
  bool over_budget = false;
  std::optional<satisfiability::Challenge> challenge =
      load_source(source, std::nullopt, error, over_budget);
  if (challenge) {
    const std::string hash = instance_hash(*challenge);
    message.has_hash = true;
    std::memcpy(message.hash, hash.data(), sizeof message.hash);
    std::string conflict;
    if (auto found = expected.find(hash, source.instance.value_or(""), conflict)) {
      message.source = kFromExpected;
      message.status = found->status == Satisfiability::sat ? 1 : 2;
    } else if (auto cached = cache.find(hash, "", conflict)) {
      message.source = kFromCache;
      message.status = cached->status == Satisfiability::sat ? 1 : 2;
    } else {
      message.source = kBySolver;
      const int status = run_solver(program, *challenge, batch, message.seconds);
      // By the convention of SAT solvers, 10 is satisfiable and 20 unsatisfiable. A timeout, a
      // crash or another status leaves the label unknown.
      message.status = status == 10 ? 1 : status == 20 ? 2 : 0;
    }
  }
  _exit(write_all(report, &message, sizeof message) ? exit_ok : exit_unwritten);
}

// The cache's reading and its appends.
class Cache {
public:
  // An empty path means no cache: the table stays empty, fd_ stays -1 and append does nothing.
  explicit Cache(const std::string& path) : path_(path) {
    if (path_.empty()) return;
    struct stat info {};
    // A cache that was made but holds no label yet has nothing to read.
    if (stat(path_.c_str(), &info) == 0 && info.st_size > 0) {
      std::string error;
      if (!table.read_file(path_, error)) input_error("--label-cache " + error);
    }
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
      throw ExitError{exit_unwritten, "--label-cache " + shown_path(path_) +
                                          ": cannot open: " + std::strerror(errno)};
  }
  ~Cache() {
    if (fd_ >= 0) close(fd_);
  }
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // Writes a JSON line in the form read_file takes, which passes over the two extra members. The
  // table in memory is not updated, so an instance that occurs twice in a run can be solved twice;
  // a later read accepts both lines if they agree.
  void append(const std::string& hash, Satisfiability status, const std::string& solver,
              double seconds) {
    if (fd_ < 0) return;
    const std::string line = "{\"hash\":\"" + hash + "\",\"status\":\"" +
                             satisfiability_name(status) +
                             "\",\"labelled_by\":" + json_string(solver) +
                             ",\"seconds\":" + shortest_number(seconds) + "}\n";
    if (!write_all(fd_, line.data(), line.size()))
      throw ExitError{exit_unwritten, "--label-cache " + shown_path(path_) +
                                          ": cannot write: " + std::strerror(errno)};
  }

  ExpectedStatuses table;

private:
  std::string path_;
  int fd_ = -1;
};

} // namespace

// The four counts do not overlap and add up to the challenges whose child has ended: a solver run
// without an answer counts as unknown, not as the solver's.
std::string LabelRun::summary_line() const {
  return "labels:      " + std::to_string(from_expected) + " from --expected, " +
         std::to_string(from_cache) + " from the cache, " + std::to_string(by_solver) +
         " by the labelling solver; " + std::to_string(unknown) + " unknown\n";
}

// Returns the name as given, not the file found, because execlp searches PATH again when the
// solver starts.
std::string labelling_program(const std::string& solver) {
  if (solver.empty()) input_error("--label-with: an empty name");
  auto runnable = [](const std::string& path) {
    // A folder can carry execute permission too, hence the test for a regular file.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
  };
  if (solver.find('/') != std::string::npos) {
    if (!runnable(solver))
      input_error("--label-with " + shown_path(solver) + ": not a program that can be run");
    return solver;
  }
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    const std::string folder = folders.substr(at, end - at);
    if (!folder.empty() && runnable(folder + "/" + solver)) return solver;
    at = end + 1;
  }
  input_error(
      "--label-with " + shown_path(solver) + ": no such program on PATH" +
      (solver == "cadical" ? " (Debian's package cadical; scripts/install-deps installs it)" : ""));
}

LabelRun label_challenges(const Plan& plan, const ExpectedStatuses& expected,
                          const std::string& solver, const std::string& cache_path) {
  // Comes first, so that a cache that cannot be read or opened is reported before a child starts.
  Cache cache(cache_path);
  LabelRun run;
  ChildPool pool(plan.jobs);
  run.interrupted_by = pool.run(
      plan.size(),
      [&](std::uint64_t k) -> std::optional<ChildLaunch> {
        const std::uint64_t index = plan.index_of(k);
        ChildLaunch launch;
        // `index` is local to this callback and is copied; what is captured by reference outlives
        // pool.run.
        launch.main = [&plan, &expected, &cache, &solver, index](int report) {
          run_label_child(plan.source(index), plan.batch, expected, cache.table, solver, report);
        };
        return launch;
      },
      [&](std::uint64_t k, const ChildEnd& end) {
        // Makes the entry even for a child that failed, so labels.size() counts the ended
        // children, as the progress line needs.
        Label& label = run.labels[plan.index_of(k)];
        LabelMessage message;
        // A child that died before sending its message leaves a short report; its entry keeps
        // neither hash nor status.
        if (end.report.size() < sizeof message) {
          ++run.unknown;
          return;
        }
        std::memcpy(&message, end.report.data(), sizeof message);
        if (message.has_hash) label.hash = std::string(message.hash, sizeof message.hash);
        if (message.status != 0)
          label.status = message.status == 1 ? Satisfiability::sat : Satisfiability::unsat;
        if (!label.status) ++run.unknown;
        if (message.source == kFromExpected) ++run.from_expected;
        if (message.source == kFromCache) ++run.from_cache;
        // A status from the solver implies a hash, since the child stores the hash before asking.
        // Unknown results are not cached, so a later run tries them again.
        if (message.source == kBySolver && label.status) {
          ++run.by_solver;
          cache.append(*label.hash, *label.status, solver, message.seconds);
        }
      },
      [&] {
        return "labelling: " + std::to_string(run.labels.size()) + "/" +
               std::to_string(plan.size()) + " done";
      });
  return run;
}

} // namespace kel::host
