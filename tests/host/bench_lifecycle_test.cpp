// `kel bench` and its children: no child outlives the bench, however the bench ends, and every
// row of a finished child is out before the bench goes.
//
// The test process makes itself the subreaper of what it starts, so a child that kel bench
// leaves behind becomes the test's own child instead of init's, where the test can see it.
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::test {
namespace {

// At 20 variables and ratio 4267, challenge 1 of the zero seed base is satisfied at once and
// 0, 2 and 3 are unsatisfiable: without a time limit they never end. With three jobs, the bench
// soon has one row (index 1) and three children that run for ever.
const std::vector<std::string> kEndlessBatch = {
    "bench",    "--track", "num_variables=20,clauses_to_variables_ratio=4267",
    "--count",  "8",       "--timeout",
    "0",        "--jobs",  "3",
    "--format", "json"};

void become_subreaper() {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

// True when every process that kel left behind has ended (and is reaped); the ones still
// alive after the wait are killed so that nothing outlives the test.
bool no_child_left() {
  bool ended = eventually("the children left by kel bench end", [] {
    for (;;) {
      int wstatus = 0;
      pid_t pid = waitpid(-1, &wstatus, WNOHANG);
      if (pid > 0) continue;
      return pid < 0 && errno == ECHILD;
    }
  });
  if (!ended) {
    // The stragglers are the test's own children now: end them one by one.
    std::istringstream in([] {
      std::ifstream f("/proc/self/task/" + std::to_string(getpid()) + "/children");
      std::stringstream s;
      s << f.rdbuf();
      return s.str();
    }());
    for (int pid; in >> pid;) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  return ended;
}

// Starts the endless batch and waits until its first row is out and three children run.
bool started(RunningKel& kel) {
  return eventually("one row and three running children",
                    [&] { return lines_of(kel.out()).size() == 1 && kel.children().size() == 3; });
}

TEST(KelBenchLifecycle, SignalEndsTheChildrenAndSummarizesWhatFinished) {
  become_subreaper();
  struct Case {
    int signal;
    const char* name;
    int status;
  } cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}};
  for (const Case& c : cases) {
    RunningKel kel(kEndlessBatch);
    ASSERT_TRUE(started(kel)) << c.name;
    kill(kel.pid(), c.signal);
    KelRun run = kel.wait();
    EXPECT_EQ(run.status, c.status) << c.name;
    std::vector<std::string> rows = lines_of(run.out);
    ASSERT_EQ(rows.size(), 1u) << c.name << ": only the finished row\n" << run.out;
    Fields row = parse_flat_object(rows[0]);
    EXPECT_EQ(row["index"], "1");
    EXPECT_EQ(row["outcome"], "solved");
    // The summary of what finished, on standard error since the rows are the output.
    for (std::string part :
         {std::string("challenges:  1 of a batch of 8\n"),
          std::string("solved:      1/1 (100.0%)\n"), "interrupted: by " + std::string(c.name)})
      EXPECT_NE(run.err.find(part), std::string::npos) << c.name << ": " << part << "\n" << run.err;
    std::string last = "kel: interrupted by " + std::string(c.name) + " after 1 of 8 challenges\n";
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), last.size())), last);
    EXPECT_TRUE(no_child_left()) << c.name;
  }
}

// Killed outright, the bench cannot end its children: the kernel does, as each child asked.
// The row written before stays whole.
TEST(KelBenchLifecycle, KilledBenchTakesItsChildrenAlongAndKeepsItsRows) {
  become_subreaper();
  RunningKel kel(kEndlessBatch);
  ASSERT_TRUE(started(kel));
  kill(kel.pid(), SIGKILL);
  KelRun run = kel.wait();
  EXPECT_EQ(run.status, -1);
  std::vector<std::string> rows = lines_of(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  EXPECT_EQ(parse_flat_object(rows[0])["outcome"], "solved");
  EXPECT_TRUE(no_child_left());
}

// A child ended by someone else (the OOM killer, an operator) is an error row of its own; the
// bench goes on with the others.
TEST(KelBenchLifecycle, ChildKilledFromOutsideIsAnErrorRow) {
  become_subreaper();
  RunningKel kel(kEndlessBatch);
  ASSERT_TRUE(started(kel));
  std::vector<int> children = kel.children();
  kill(children.at(0), SIGKILL);
  ASSERT_TRUE(eventually("the second row", [&] { return lines_of(kel.out()).size() == 2; }));
  kill(kel.pid(), SIGTERM);
  KelRun run = kel.wait();
  EXPECT_EQ(run.status, 143);
  Fields row = parse_flat_object(lines_of(run.out).at(1));
  EXPECT_EQ(row["outcome"], "error");
  EXPECT_EQ(row["status"], "137");
  EXPECT_EQ(row["error"], "ended by signal Killed");
  EXPECT_TRUE(no_child_left());
}

// When no further pipe can be made, the children already running are ended before the error.
TEST(KelBenchLifecycle, FailedPipeEndsTheRunningChildrenFirst) {
  become_subreaper();
  std::vector<std::string> args = kEndlessBatch;
  args[args.size() - 3] = "16"; // --jobs: more children than descriptors allow
  args[4] = "16";               // --count
  RunningKel kel(args, KelLimits{.open_files = 12});
  KelRun run = kel.wait();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kel: cannot create a pipe: Too many open files\n");
  EXPECT_TRUE(no_child_left());
}

// A pipe as standard output whose reader the test plays: it holds two pages, so that a few rows
// fill it and the bench's next write waits.
class SlowReader {
public:
  SlowReader() {
    if (pipe2(fds_, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    fcntl(fds_[1], F_SETPIPE_SZ, 8192);
  }
  ~SlowReader() {
    close_writer();
    close(fds_[0]);
  }
  int writer() const { return fds_[1]; }
  // Once the process writing has its own copy.
  void close_writer() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  bool full() const {
    int queued = 0;
    return ioctl(fds_[0], FIONREAD, &queued) == 0 && queued > 4096;
  }
  // Everything until the writers are gone.
  std::string read_all() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

private:
  int fds_[2] = {-1, -1};
};

// 32 challenges of some 50 ms each, four at a time, rows of about 900 bytes: some ten fill the
// pipe, and children keep ending while the bench waits to write the next.
const std::vector<std::string> kSteadyBatch = {
    "bench",   "--track",  "num_variables=40000,clauses_to_variables_ratio=3000",
    "--count", "32",       "--jobs",
    "4",       "--format", "json"};

// The steady batch writing into `reader`, waited on until it has filled the pipe.
RunningKel bench_into(SlowReader& reader) {
  RunningKel kel(kSteadyBatch, KelLimits{.stdout_fd = reader.writer()});
  reader.close_writer();
  eventually("the pipe is full", [&] { return reader.full(); });
  return kel;
}

// The bench's write of a row waits for the reader while children end around it (each end a
// SIGCHLD): the write goes on, every row arrives whole and the batch ends as usual.
TEST(KelBenchLifecycle, RowsReachAReaderThatIsSlowToTakeThemWhole) {
  become_subreaper();
  SlowReader reader;
  RunningKel kel = bench_into(reader);
  usleep(500 * 1000); // the children running meanwhile end, and their SIGCHLDs come
  const std::string out = reader.read_all();
  KelRun run = kel.wait();
  EXPECT_EQ(run.status, 0) << run.err;
  // Nothing but the summary, which comes once the rows are out.
  EXPECT_EQ(run.err.rfind("track:", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("\nsolved:      32/32 (100.0%)\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("kel:"), std::string::npos) << run.err;
  std::vector<std::string> rows = lines_of(out);
  ASSERT_EQ(rows.size(), 32u) << out;
  for (const std::string& row : rows)
    EXPECT_EQ(parse_flat_object(row)["outcome"], "solved") << row;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_TRUE(no_child_left());
}

// A reader that takes nothing more cannot hold a stop: SIGTERM still ends the bench with its
// summary and status 143, and the rows that did go out are whole.
TEST(KelBenchLifecycle, SignalEndsABenchWhoseReaderTakesNothing) {
  become_subreaper();
  SlowReader reader;
  RunningKel kel = bench_into(reader);
  usleep(200 * 1000);
  kill(kel.pid(), SIGTERM);
  KelRun run = kel.wait();
  EXPECT_EQ(run.status, 143) << run.err;
  EXPECT_NE(run.err.find("interrupted: by SIGTERM"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("kel: interrupted by SIGTERM after "), std::string::npos) << run.err;
  const std::string out = reader.read_all();
  EXPECT_EQ(out.back(), '\n');
  for (const std::string& row : lines_of(out))
    EXPECT_EQ(parse_flat_object(row)["outcome"], "solved") << row;
  EXPECT_TRUE(no_child_left());
}

} // namespace
} // namespace kel::test
