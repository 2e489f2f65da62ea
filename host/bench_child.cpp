/*
 * Solves one challenge in a child process and turns what comes back into a row of the batch. In
 * the child, run_solve_child sets the limits, loads the challenge, sends its hash, calls the
 * module and sends the figures, all down the report pipe. The shared exit_state lets an exit
 * handler report instead when the process ends inside the call. Under an address-space limit the
 * child first replaces itself with a fresh kel, which comes back in through solve_child_main. In
 * the parent, solve_row parses the pipe's bytes and weighs them against the wait status to choose
 * the outcome.
 */
#include "host/bench_child.h"

#include "host/challenge_input.h"
#include "host/exit_status.h"
#include "host/instance_hash.h"
#include "host/lib/host_allocator.h"
#include "host/solve_report.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-core/include/kel/core/failure.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kel::host {

namespace {

using Clock = std::chrono::steady_clock;

// The messages of the report pipe: plain bytes, each well under PIPE_BUF and written at once,
// told apart by their first byte.
enum MessageKind : char { kLoaded = 'L', kFinished = 'F', kAtExit = 'X' };

// Sent as raw memory. Both ends run the same executable, so layout and padding agree. The hash
// fills its 64 bytes without a terminator, and the reader must pass the length.
struct LoadedMessage {
  char kind = kLoaded;
  char hash[64];
};

// Defaults describe a module that was not called. solve_row copies the figures into the row when
// `called` is set, and tests over_budget, out_of_memory and has_error in that order before it
// looks at `satisfied`.
struct FinishedMessage {
  char kind = kFinished;
  bool satisfied = false;
  bool has_error = false;     // `error` says what
  bool over_budget = false;   // the instance's clauses did not fit --memory-limit
  bool out_of_memory = false; // the host itself ran out while reading
  bool called = false;        // the module was called: the figures below are its
  std::int64_t deliveries = 0;
  std::int64_t fuel_used = 0;
  std::int64_t max_memory_usage = 0;
  std::int64_t total_memory_usage = 0;
  std::uint64_t runtime_signature = 0;
  double seconds = 0;
  std::uint32_t solution_size = 0; // the Solution text's bytes, which follow
  // Longer texts are cut to 199 characters and the terminator.
  char error[200] = {};
};

struct AtExitMessage {
  char kind = kAtExit;
  bool in_call = false;
  bool refused = false;          // the host allocator refused a request of the module
  bool refused_by_limit = false; // and --memory-limit was why
  std::int64_t max_memory_usage = 0;
  std::int64_t total_memory_usage = 0;
  std::uint64_t runtime_signature = 0;
  double seconds = 0; // of the call so far
};

// The Solution text is outside this bound: it follows its message in a write of its own and may be
// longer.
static_assert(sizeof(FinishedMessage) < PIPE_BUF && sizeof(AtExitMessage) < PIPE_BUF);

// What the exit handler needs; set in the child before the call.
struct ExitState {
  // Below zero means there is nothing to send, which holds until the call is prepared and again
  // once a report has gone out.
  int report = -1;
  const Module* module = nullptr;
  std::optional<std::int64_t> memory_limit;
  bool in_call = false;
  Clock::time_point call_start;
};
// Global because a function given to atexit takes no argument.
ExitState exit_state;

// Runs inside exit(), wherever in the call that happened, and sends what the host can still read:
// the allocator's last refusal, the module's counters and the time so far.
void write_at_exit() {
  if (exit_state.report < 0) return;
  AtExitMessage message;
  message.in_call = exit_state.in_call;
  const RefusedRequest refused = last_refused_request();
  message.refused = refused.size != 0 || refused.align != 0;
  // The limit is to blame when the refused request would have passed it. With a limit of 1000 and
  // 900 bytes outstanding, a refused 200 makes 1100 and counts; a refused 50 makes 950, so
  // something else refused it.
  message.refused_by_limit =
      message.refused && exit_state.memory_limit &&
      allocator_tally().outstanding_bytes + static_cast<std::int64_t>(refused.size) >
          *exit_state.memory_limit;
  if (exit_state.module != nullptr) {
    const Counters counters = exit_state.module->counters();
    message.max_memory_usage = counters.max_memory_usage;
    message.total_memory_usage = counters.total_memory_usage;
    message.runtime_signature = counters.runtime_signature;
  }
  message.seconds = std::chrono::duration<double>(Clock::now() - exit_state.call_start).count();
  write_all(exit_state.report, &message, sizeof message);
  // Disarmed, so that a second run of the handler would send nothing.
  exit_state.report = -1;
}

// Copies one message out and moves `at` past it; on a short rest it leaves `at` alone. `at` must
// not exceed the size, or the subtraction wraps. memcpy is used because a message may start at an
// unaligned offset.
template <typename Message> bool take(const std::string& bytes, std::size_t& at, Message& out) {
  if (bytes.size() - at < sizeof out) return false;
  std::memcpy(&out, bytes.data() + at, sizeof out);
  at += sizeof out;
  return true;
}

// The messages a child sent, as far as they are whole.
struct Received {
  std::optional<LoadedMessage> loaded;
  std::optional<FinishedMessage> finished;
  std::string solution;
  std::optional<AtExitMessage> at_exit;
};

// Reads messages until the bytes run out, one is cut short, or a first byte is unknown. A child
// may be killed at any moment, so a broken tail is not an error: the whole messages before it are
// kept.
Received parse(const std::string& bytes) {
  Received out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char kind = bytes[at];
    if (kind == kLoaded) {
      // The message is read straight into the optional, so a short one has to be cleared again or
      // a half-empty hash would pass for a real one.
      if (!take(bytes, at, out.loaded.emplace())) return out.loaded.reset(), out;
    } else if (kind == kFinished) {
      FinishedMessage message;
      // A finished message counts only together with its whole Solution text. If it announces 500
      // bytes and 300 are left, `finished` stays empty and solve_row sees a child that did not
      // report.
      if (!take(bytes, at, message) || bytes.size() - at < message.solution_size) return out;
      out.solution = bytes.substr(at, message.solution_size);
      at += message.solution_size;
      out.finished = message;
    } else if (kind == kAtExit) {
      if (!take(bytes, at, out.at_exit.emplace())) return out.at_exit.reset(), out;
    } else {
      return out;
    }
  }
  return out;
}

void copy_error(FinishedMessage& message, const std::string& text) {
  message.has_error = true;
  std::snprintf(message.error, sizeof message.error, "%s", text.c_str());
}

// Sends the final report, the Solution text right behind it, and ends the child by _exit, which
// runs no exit handlers and flushes no stdio buffers inherited from the parent. A failed write
// changes the status, so the parent does not take the row for a finished one.
[[noreturn]] void send_and_end(int report, const FinishedMessage& message,
                               const std::string& solution) {
  exit_state.report = -1; // the exit handler has nothing to add
  const bool ok = write_all(report, &message, sizeof message) &&
                  write_all(report, solution.data(), solution.size());
  _exit(ok ? exit_ok : exit_unwritten);
}

} // namespace

// With no instance the track must be set, since it is dereferenced unchecked. Only Failure is
// caught here; a std::bad_alloc passes to run_solve_child, which reports it as out of memory.
std::optional<satisfiability::Challenge> load_source(const ChallengeSource& source,
                                                     std::optional<std::int64_t> memory_limit,
                                                     std::string& error, bool& over_budget) {
  over_budget = false;
  if (source.instance) {
    std::optional<satisfiability::Challenge> challenge =
        read_dimacs_file(*source.instance, memory_limit.value_or(-1), error, over_budget);
    // The solver's seed comes from the batch, not from the file.
    if (challenge) challenge->seed = source.seed;
    return challenge;
  }
  try {
    return satisfiability::Challenge::generate_instance(source.seed, *source.track);
  } catch (const Failure& failure) {
    error = std::string("cannot generate: ") + failure.message;
    return std::nullopt;
  }
}

void set_process_limits(const Batch& batch, bool data_limit) {
  // A child that dumps core at its CPU-time limit (SIGXCPU) would fill the disk over a batch.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (batch.cpu_limit_seconds) {
    const auto soft = static_cast<rlim_t>(*batch.cpu_limit_seconds);
    // With a limit of 10, SIGXCPU comes at 10 seconds of CPU time and SIGKILL at 11 if the process
    // lives on.
    const rlimit cpu{soft, soft + 1};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  if (batch.address_space_limit) {
    const auto bytes = static_cast<rlim_t>(*batch.address_space_limit);
    const rlimit as{bytes, bytes};
    setrlimit(RLIMIT_AS, &as);
  }
  if (data_limit && batch.memory_limit) {
    const auto bytes = static_cast<rlim_t>(*batch.memory_limit);
    const rlimit data{bytes, bytes};
    setrlimit(RLIMIT_DATA, &data);
  }
}

namespace {

// The job in the arguments of a fresh kel: the word, the report's descriptor, the module, the
// budget, the memory limit ("-": none), the seed, "i" and a path or "t" and a track, "s" for
// the Solution text or "-", and the hyperparameters text when there is one.
[[noreturn]] void exec_solve_child(const SolveJob& job, int report) {
  const int kept = dup(report); // without close-on-exec
  // The positions are those solve_child_main reads: the descriptor is argv[2], the solution flag
  // argv[9]. A change here needs the same change there.
  std::vector<std::string> args = {
      "kel",
      kSolveChildWord,
      std::to_string(kept),
      job.module_path,
      std::to_string(job.batch.fuel_budget),
      job.batch.memory_limit ? std::to_string(*job.batch.memory_limit) : "-",
      satisfiability::format_seed_hex(job.source.seed),
      job.source.instance ? "i" : "t",
      job.source.instance ? *job.source.instance : satisfiability::write_track(*job.source.track),
      job.solution ? "s" : "-"};
  // Left out when absent, so that an empty text (11 arguments) stays distinct from none (10).
  if (*job.hyperparameters) args.push_back(**job.hyperparameters);
  // These pointers lead into the strings of `args`, which must not change from here until execv.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // The running executable itself, so that the fresh child's messages have the layout the parent
  // expects.
  execv("/proc/self/exe", argv.data());
  // Reached only when execv failed.
  _exit(exit_usage);
}

} // namespace

// Rebuilds the job from the arguments of exec_solve_child. Malformed arguments end it with a usage
// status; from the module's loading on, failures go through the pipe so that they reach the row.
int solve_child_main(int argc, char** argv) {
  if (argc < 10 || argc > 11) return exit_usage;
  const int report = std::atoi(argv[2]);
  SolveJob job;
  job.module_path = argv[3];
  job.batch.fuel_budget = std::strtoll(argv[4], nullptr, 10);
  if (std::string(argv[5]) != "-") job.batch.memory_limit = std::strtoll(argv[5], nullptr, 10);
  std::string error;
  const std::optional<satisfiability::Seed> seed = satisfiability::parse_seed_hex(argv[6], error);
  if (!seed) return exit_usage;
  job.source.seed = *seed;
  if (std::string(argv[7]) == "i")
    job.source.instance = argv[8];
  else
    job.source.track = satisfiability::read_track(argv[8], error);
  if (!job.source.instance && !job.source.track) return exit_usage;
  job.solution = std::string(argv[9]) == "s";
  const std::optional<std::string> hyperparameters =
      argc == 11 ? std::optional<std::string>(argv[10]) : std::nullopt;
  // The job keeps a pointer to this local, which stays alive because run_solve_child does not
  // return.
  job.hyperparameters = &hyperparameters;
  bool out_of_memory = false;
  // The exec dropped the parent's loaded module, so it is loaded again, now under the limits.
  std::unique_ptr<Module> module = Module::load(job.module_path, error, &out_of_memory);
  if (!module) {
    FinishedMessage message;
    if (out_of_memory)
      message.out_of_memory = true;
    else
      copy_error(message, error);
    send_and_end(report, message, "");
  }
  job.module = module.get();
  // The limits were set before the exec, and hold across it.
  job.batch.address_space_limit.reset();
  // With no address-space limit in the job, this goes on to solve instead of running exec a second
  // time.
  run_solve_child(job, report);
}

void run_solve_child(const SolveJob& job, int report) {
  // Before the exec, because resource limits carry over to the new program image.
  set_process_limits(job.batch);
  if (job.batch.address_space_limit) exec_solve_child(job, report);
  FinishedMessage message;
  std::string solution;
  try {
    std::string error;
    std::optional<satisfiability::Challenge> challenge =
        load_source(job.source, job.batch.memory_limit, error, message.over_budget);
    if (!challenge) {
      // Passing the memory limit has its own flag and needs no error text.
      if (!message.over_budget) copy_error(message, error);
      send_and_end(report, message, solution);
    }
    LoadedMessage loaded;
    const std::string hash = instance_hash(*challenge);
    // Takes exactly 64 characters, so the hash must have at least that many.
    std::memcpy(loaded.hash, hash.data(), sizeof loaded.hash);
    if (!write_all(report, &loaded, sizeof loaded)) _exit(exit_unwritten);

    // Arms the exit handler. Until here a call of exit() would send nothing from it.
    exit_state.report = report;
    exit_state.module = job.module;
    exit_state.memory_limit = job.batch.memory_limit;
    std::atexit(write_at_exit);
    // The allocator's limit covers the call alone. Loading was held to the same budget by
    // load_source, and the limit is lifted before the Solution text is built.
    set_memory_limit(job.batch.memory_limit.value_or(-1));
    exit_state.call_start = Clock::now();
    exit_state.in_call = true;
    SolveResult result =
        solve_once(*job.module, *challenge, *job.hyperparameters, job.batch.fuel_budget);
    exit_state.in_call = false;
    set_memory_limit(-1);
    message.called = true;
    message.deliveries = static_cast<std::int64_t>(result.outcome.deliveries);
    message.fuel_used = result.fuel_used();
    message.max_memory_usage = result.outcome.after.max_memory_usage;
    message.total_memory_usage = result.outcome.after.total_memory_usage;
    message.runtime_signature = result.outcome.after.runtime_signature;
    message.seconds = result.outcome.seconds;
    message.satisfied = result.succeeded();
    if (result.outcome.error) copy_error(message, *result.outcome.error);
    if (job.solution && result.outcome.last_delivery) {
      solution = solution_text_of(*result.outcome.last_delivery);
      // Set once the text exists, so that size and text still agree if building it throws.
      message.solution_size = static_cast<std::uint32_t>(solution.size());
    }
  } catch (const std::bad_alloc&) {
    // Whatever was already filled in is kept: when the memory ran out after the call, the row
    // still gets the call's figures.
    message.out_of_memory = true;
  }
  send_and_end(report, message, solution);
}

namespace {

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Ends the row of a child that the memory side ended: the limit that explains it, or an error
// when no limit was set.
void ended_by_memory(Row& row, bool by_memory_limit, const char* otherwise) {
  // Without proof that the memory limit refused the request, an address-space limit is taken as
  // the cause if one was set.
  if (by_memory_limit && row.batch.memory_limit) {
    row.outcome = Outcome::memory;
    row.limit_hit = LimitHit::memory;
  } else if (row.batch.address_space_limit) {
    row.outcome = Outcome::memory;
    row.limit_hit = LimitHit::address_space;
  } else {
    row.outcome = Outcome::error;
    row.error = otherwise;
  }
}

} // namespace

// Decides the outcome from the strongest evidence down: a clean exit with a whole report, the
// wall-clock timeout, the CPU limit, then the special exit statuses. Anything left over is an
// error.
Row solve_row(const SolveJob& job, const ChildEnd& end) {
  Row row;
  row.batch = job.batch;
  row.instance = job.source.instance;
  row.seed = job.source.seed;
  const int wstatus = end.wstatus;
  // A signal is written as shells do: SIGKILL, 9, gives 137.
  row.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  row.wall_seconds = end.wall_seconds;
  row.cpu_seconds = seconds_of(end.usage.ru_utime) + seconds_of(end.usage.ru_stime);
  // Linux counts ru_maxrss in units of 1024 bytes.
  row.max_rss_bytes = static_cast<std::int64_t>(end.usage.ru_maxrss) * 1024;

  const Received received = parse(end.report);
  if (received.loaded) row.hash = std::string(received.loaded->hash, sizeof received.loaded->hash);
  const bool exited = WIFEXITED(wstatus);
  const bool signalled = WIFSIGNALED(wstatus);
  const bool cpu_spent = row.batch.cpu_limit_seconds &&
                         *row.cpu_seconds >= static_cast<double>(*row.batch.cpu_limit_seconds);

  if (exited && row.status == exit_ok && received.finished) {
    const FinishedMessage& f = *received.finished;
    if (f.called) {
      row.deliveries = f.deliveries;
      row.fuel_used = f.fuel_used;
      row.seconds = f.seconds;
      row.max_memory_usage = f.max_memory_usage;
      row.total_memory_usage = f.total_memory_usage;
      row.runtime_signature = f.runtime_signature;
      if (job.solution && f.solution_size > 0) row.solution_text = received.solution;
    }
    if (f.over_budget) {
      row.outcome = Outcome::memory;
      row.limit_hit = LimitHit::memory;
    } else if (f.out_of_memory) {
      ended_by_memory(row, false, "the host ran out of memory");
    } else if (f.has_error) {
      row.outcome = Outcome::error;
      row.error = f.error;
    } else {
      row.outcome = f.satisfied ? Outcome::solved : Outcome::unsolved;
    }
  } else if (end.timed_out && signalled) {
    // timed_out alone is not enough: a child that exited by itself just before the kill is judged
    // by its status.
    row.outcome = Outcome::timeout;
    row.limit_hit = LimitHit::wall;
  } else if (signalled &&
             (WTERMSIG(wstatus) == SIGXCPU || (WTERMSIG(wstatus) == SIGKILL && cpu_spent))) {
    // SIGXCPU speaks for itself, but SIGKILL can come from elsewhere, so it counts only if the CPU
    // time reached the limit. With a limit of 10, a kill at 10.9 seconds is a timeout and one at 3
    // seconds is an error.
    row.outcome = Outcome::timeout;
    row.limit_hit = LimitHit::cpu;
  } else if (exited && row.status == exit_exhausted) {
    row.outcome = Outcome::fuel;
    row.limit_hit = LimitHit::fuel;
    // No finished message came, so the fuel used is taken to be the whole budget.
    row.fuel_used = row.batch.fuel_budget;
    // "\nRuntime signature: N\n", as the module printed it before ending the child.
    const std::size_t at = end.output.find("Runtime signature: ");
    // 19 is the length of the searched text; strtoull stops at the first character after the
    // digits.
    if (at != std::string::npos)
      row.runtime_signature = std::strtoull(end.output.c_str() + at + 19, nullptr, 10);
    if (received.at_exit) {
      row.max_memory_usage = received.at_exit->max_memory_usage;
      row.total_memory_usage = received.at_exit->total_memory_usage;
      row.seconds = received.at_exit->seconds;
    }
  } else if (exited && row.status == exit_refused) {
    const bool by_limit = received.at_exit && received.at_exit->refused_by_limit;
    ended_by_memory(row, by_limit, "allocation refused");
    // Figures of a refusal outside the call would not describe the module's run, so they are left
    // out.
    if (received.at_exit && received.at_exit->in_call) {
      row.max_memory_usage = received.at_exit->max_memory_usage;
      row.total_memory_usage = received.at_exit->total_memory_usage;
    }
  } else {
    // Also takes a child that exited with success but whose report is missing or cut short.
    row.outcome = Outcome::error;
    if (signalled)
      row.error = std::string("ended by signal ") + strsignal(WTERMSIG(wstatus));
    else
      row.error = "child ended with status " + std::to_string(row.status);
  }
  return row;
}

} // namespace kel::host
