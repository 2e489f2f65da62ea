// kel solve: load the module, hand it one challenge (read, or generated from a seed and a
// track) and report every call.
#include "host/challenge_input.h"
#include "host/cli.h"
#include "host/lib/host_allocator.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/seconds_text.h"
#include "host/solve_capture.h"
#include "host/solve_report.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/time.h>
#include <unistd.h>

namespace kel::host {

namespace {

// Runs one challenge through the module as many times as --repeat asks and prints a report after
// each call. Options are parsed first, then the challenge and the module are loaded, and only then
// is the memory limit set. A call may also end the process before solve_once returns, so in the
// json and competition formats the report for that case is arranged beforehand: through a capture
// callback for the module's own exit, and through a prepared text for the timeout signal.
struct SolveOptions {
  ChallengeOptions challenge;
  std::string fuel = std::to_string(kDefaultFuel);
  std::string hyperparameters;
  // Kept for its count(), which tells an absent option from one given with an empty text.
  CLI::Option* hyperparameters_option = nullptr;
  std::string repeat = "1";
  std::string memory_limit;
  std::string timeout = "0";
  std::string format = "text";
  ModuleOption module;
};

// --timeout: a real-time timer armed around each call. The module cannot be interrupted
// otherwise, so the handler ends the process: standard output holds nothing unwritten then,
// since every call starts with it flushed.
char timeout_line[160];
// The line is not null-terminated; the handler writes exactly this many bytes.
std::size_t timeout_line_size = 0;

bool reporting_cut_short_calls = false; // --format json or competition

// Runs in signal context, possibly in the middle of an allocation by the module, so the line is
// composed in advance by arm_timeout. _exit leaves without running exit handlers or flushing
// stdio.
extern "C" void on_timeout(int) {
  if (reporting_cut_short_calls) write_timeout_report();
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, timeout_line, timeout_line_size);
  _exit(exit_timeout);
}

// Arms a single shot, since the interval stays zero; 0 milliseconds disarms the timer. The split
// keeps tv_usec below one million: 1500 gives 1 second and 500000 microseconds.
void set_timer(std::int64_t milliseconds) {
  itimerval timer{};
  timer.it_value.tv_sec = milliseconds / 1000;
  timer.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void arm_timeout(std::int64_t milliseconds, std::int64_t call, std::int64_t repeat) {
  std::string line = "kel: " +
                     (repeat > 1 ? "call " + std::to_string(call) + " of " + std::to_string(repeat)
                                 : std::string("the call")) +
                     " did not end within --timeout " + seconds_text(milliseconds) + " s\n";
  // Cut to the buffer, so a longer message loses its end instead of overrunning.
  timeout_line_size = std::min(line.size(), sizeof timeout_line);
  std::memcpy(timeout_line, line.data(), timeout_line_size);
  // Installed after the line is ready and before the timer starts: the default action of SIGALRM
  // would end the process without a message.
  std::signal(SIGALRM, on_timeout);
  set_timer(milliseconds);
}

int run_solve(const SolveOptions& options) {
  std::int64_t fuel = integer_option("--fuel", options.fuel, 0);
  std::int64_t repeat = integer_option("--repeat", options.repeat, 1, 1000000);
  std::int64_t timeout = seconds_option("--timeout", options.timeout);
  // -1 stands for no limit, because 0 is a limit that can be asked for.
  std::int64_t memory_limit =
      options.memory_limit.empty() ? -1 : integer_option("--memory-limit", options.memory_limit, 0);
  std::optional<std::string> hyperparameters;
  if (options.hyperparameters_option->count() > 0)
    hyperparameters = hyperparameters_option("--hyperparameters", options.hyperparameters);
  satisfiability::Challenge challenge = load_challenge(options.challenge, memory_limit);
  std::unique_ptr<Module> module = options.module.load();
  set_memory_limit(memory_limit);

  const bool competition = options.format == "competition";
  reporting_cut_short_calls = options.format != "text";
  // Declared out here because the callback below reads it by reference; each call sets it anew.
  std::chrono::steady_clock::time_point call_start;
  if (reporting_cut_short_calls) {
    // The text format keeps the module's own signature line; the others say the same in their
    // own form.
    capture_module_output([&](const std::string& captured) {
      // The signature line in the captured output is what marks a call that ran out of fuel;
      // without it, competition reports a bare "s UNKNOWN" and json nothing.
      const std::size_t at = captured.find("Runtime signature: ");
      const bool exhausted = at != std::string::npos;
      if (competition) {
        if (!exhausted) return std::string("s UNKNOWN\n");
        // Only the signature line is kept, as a comment line: "a\nRuntime signature: 7\nb" gives
        // "c Runtime signature: 7". If no newline follows, the rest of the text is taken.
        const std::size_t end = captured.find('\n', at);
        return "s UNKNOWN\nc " + captured.substr(at, end == std::string::npos ? end : end - at) +
               "\n";
      }
      // A refused allocation has its line on standard error, and nothing here.
      if (!exhausted) return std::string();
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - call_start).count();
      return json_cut_short_report("fuel", fuel, module->counters(), seconds) + "\n";
    });
  }

  bool all_succeeded = true;
  for (std::int64_t call = 1; call <= repeat; ++call) {
    if (timeout > 0) {
      // Prepared before the timer is armed, since the signal may come at any moment after that.
      // The time reported is the limit itself, not a measurement.
      if (reporting_cut_short_calls)
        set_timeout_report(competition
                               ? std::string("s UNKNOWN\n")
                               : json_cut_short_report("timeout", fuel, std::nullopt,
                                                       static_cast<double>(timeout) / 1000) +
                                     "\n");
      arm_timeout(timeout, call, repeat);
    }
    if (reporting_cut_short_calls) start_capture();
    // Taken after the capture has started, so that setting it up does not count in the seconds of
    // a cut-short report.
    call_start = std::chrono::steady_clock::now();
    SolveResult result = solve_once(*module, challenge, hyperparameters, fuel);
    // Disarmed as soon as the call returns, so that the limit covers the module's work and not the
    // building or writing of the report.
    if (timeout > 0) set_timer(0);
    if (reporting_cut_short_calls) stop_capture();
    Activity activity("building the report");
    // One call without success settles the exit status, but the remaining calls still run.
    all_succeeded = all_succeeded && result.succeeded();
    if (options.format == "json") {
      write_stdout(json_report(result) + "\n");
    } else if (options.format == "competition") {
      write_stdout(competition_report(result));
    } else {
      if (repeat > 1)
        write_stdout("call " + std::to_string(call) + " of " + std::to_string(repeat) + "\n");
      write_stdout(text_report(result));
    }
  }
  finish_stdout();
  // In this format a call without success still ends in exit_ok; the other formats return
  // exit_unsatisfied.
  if (options.format == "competition") return all_succeeded ? exit_competition_satisfied : exit_ok;
  return all_succeeded ? exit_ok : exit_unsatisfied;
}

} // namespace

void add_solve_command(CLI::App& app) {
  auto options = std::make_shared<SolveOptions>();
  CLI::App* solve =
      app.add_subcommand("solve", "solve one challenge through the module and report its figures");
  add_challenge_options(*solve, options->challenge);
  solve->add_option("--fuel", options->fuel, "the fuel budget written before every call")
      ->type_name("N")
      ->default_str(std::to_string(kDefaultFuel) + " (2^63-1)");
  options->hyperparameters_option = solve
                                        ->add_option("--hyperparameters", options->hyperparameters,
                                                     "the hyperparameters text, a JSON object")
                                        ->type_name("TEXT")
                                        ->default_str("absent (no text)");
  solve
      ->add_option("--repeat", options->repeat,
                   "calls made in this process; fuel is reset before each, the signature and "
                   "memory counters accumulate")
      ->type_name("K")
      ->capture_default_str();
  solve
      ->add_option("--memory-limit", options->memory_limit,
                   "refuse any allocation of the module that would take the host allocator's "
                   "outstanding bytes past BYTES (exit status 3); reading a --challenge or "
                   "--dimacs file is held to BYTES as well (the text kept, 24 bytes a clause, 4 "
                   "a literal), a generated challenge is not")
      ->type_name("BYTES")
      ->default_str("no limit");
  solve
      ->add_option("--timeout", options->timeout,
                   "the wall-clock limit of each call, in seconds (0: none); when it runs out, "
                   "one line on standard error and exit status 124")
      ->type_name("SECONDS")
      ->default_str("0 (none)");
  solve->add_option("--format", options->format, "text, json (one object per call) or competition")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json", "competition"}));
  options->module.add_to(*solve);
  solve->footer(exit_status_footer("solve"));
  // The lambda shares ownership of the options, which the parser fills in after this function has
  // returned.
  set_action(solve, [options] { return run_solve(*options); });
}

} // namespace kel::host
