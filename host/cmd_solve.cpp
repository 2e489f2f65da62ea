// kel solve: load the module, hand it one challenge (read, or generated from a seed and a
// track) and report every call.
#include "host/challenge_input.h"
#include "host/cli.h"
#include "host/lib/host_allocator.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/seconds_text.h"
#include "host/solve_report.h"

#include <algorithm>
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

struct SolveOptions {
  ChallengeOptions challenge;
  std::string fuel = std::to_string(kDefaultFuel);
  std::string hyperparameters;
  CLI::Option* hyperparameters_option = nullptr;
  std::string repeat = "1";
  std::string memory_limit;
  std::string timeout = "0";
  std::string format = "text";
  ModuleOption module;
};

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence (RFC 3629:
// no overlong forms, no surrogates, nothing past U+10FFFF), or npos when there is none.
std::size_t first_non_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte, which excludes the overlong
    // forms, the surrogates and what lies past U+10FFFF.
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (text.size() - i < n) return i;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return i;
    for (std::size_t k = 2; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    i += n;
  }
  return std::string_view::npos;
}

// --timeout: a real-time timer armed around each call. The module cannot be interrupted
// otherwise, so the handler ends the process: standard output holds nothing unwritten then,
// since every call starts with it flushed.
char timeout_line[160];
std::size_t timeout_line_size = 0;

extern "C" void on_timeout(int) {
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, timeout_line, timeout_line_size);
  _exit(exit_timeout);
}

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
  timeout_line_size = std::min(line.size(), sizeof timeout_line);
  std::memcpy(timeout_line, line.data(), timeout_line_size);
  std::signal(SIGALRM, on_timeout);
  set_timer(milliseconds);
}

int run_solve(const SolveOptions& options) {
  std::int64_t fuel = integer_option("--fuel", options.fuel, 0);
  std::int64_t repeat = integer_option("--repeat", options.repeat, 1, 1000000);
  std::int64_t timeout = seconds_option("--timeout", options.timeout);
  std::int64_t memory_limit =
      options.memory_limit.empty() ? -1 : integer_option("--memory-limit", options.memory_limit, 0);
  std::optional<std::string> hyperparameters;
  if (options.hyperparameters_option->count() > 0) {
    // The module takes the text as UTF-8 without checking it: the host guarantees it.
    std::size_t bad = first_non_utf8(options.hyperparameters);
    if (bad != std::string_view::npos) {
      char byte[8];
      std::snprintf(
          byte, sizeof byte, "0x%02X",
          static_cast<unsigned>(static_cast<unsigned char>(options.hyperparameters[bad])));
      input_error("--hyperparameters: not UTF-8: byte " + std::to_string(bad + 1) + " (" + byte +
                  ") does not begin a well-formed sequence");
    }
    hyperparameters = options.hyperparameters;
  }
  satisfiability::Challenge challenge = load_challenge(options.challenge, memory_limit);
  std::unique_ptr<Module> module = options.module.load();
  set_memory_limit(memory_limit);

  bool all_succeeded = true;
  for (std::int64_t call = 1; call <= repeat; ++call) {
    if (timeout > 0) arm_timeout(timeout, call, repeat);
    SolveResult result = solve_once(*module, challenge, hyperparameters, fuel);
    if (timeout > 0) set_timer(0);
    Activity activity("building the report");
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
  set_action(solve, [options] { return run_solve(*options); });
}

} // namespace kel::host
