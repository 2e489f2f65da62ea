// Shared pieces of the `kel` command line: how a subcommand registers itself and how it
// reports an input error (one line on standard error, a non-zero status, never a crash).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace kel::host {

// Exit statuses shared by the subcommands.
enum ExitStatus : int {
  exit_ok = 0,
  exit_unsatisfied = 1, // the last delivery does not satisfy, or the call returned an error
  exit_usage = 2,       // a usage or input error
  exit_refused = 3,     // the host refused an allocation (set by __kel_alloc_error)
  exit_exhausted = 87,  // the module ended the process on an exhausted budget
};

// Thrown by a subcommand to end with one line "kel: <message>" and `status`.
struct ExitError {
  int status;
  std::string message;
};

[[noreturn]] inline void input_error(std::string message) {
  throw ExitError{exit_usage, std::move(message)};
}

// Each subcommand lives in its own cmd_<name>.cpp and registers itself here.
void add_solve_command(CLI::App& app);
void add_help_command(CLI::App& app);
void add_generate_command(CLI::App& app);
void add_verify_command(CLI::App& app);
void add_bench_command(CLI::App& app);

} // namespace kel::host
