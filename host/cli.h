// Shared pieces of the `kel` command line: how a subcommand registers itself and how it
// reports an input error (one line on standard error, a non-zero status, never a crash).
#pragma once

#include "host/exit_status.h"
#include "host/report_text.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <string>
#include <string_view>

namespace kel::host {

// Thrown by a subcommand to end with one line "kel: <message>" and `status`.
struct ExitError {
  int status;
  std::string message;
};

[[noreturn]] inline void input_error(std::string message) {
  throw ExitError{exit_usage, std::move(message)};
}

// Makes `run`, which returns an exit status, the action of `command`: a status other than 0
// ends kel with it, with no message.
template <typename Run> void set_action(CLI::App* command, Run run) {
  command->callback([run] {
    const int status = run();
    if (status != 0) throw ExitError{status, ""};
  });
}

// What the host is doing, for the one line that reports running out of memory ("kel: out of
// memory while reading the challenge"). Scoped: the previous activity returns at the end, unless
// the scope is left by an exception, whose report then still names it.
class Activity {
public:
  explicit Activity(const char* what)
      : previous_(current_), exceptions_(std::uncaught_exceptions()) {
    current_ = what;
  }
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;
  ~Activity() {
    if (std::uncaught_exceptions() == exceptions_) current_ = previous_;
  }
  static const char* now() { return current_; }

private:
  const char* previous_;
  int exceptions_;
  static inline const char* current_ = "running the command";
};

// Each subcommand lives in its own cmd_<name>.cpp and registers itself here.
void add_solve_command(CLI::App& app);
void add_help_command(CLI::App& app);
void add_generate_command(CLI::App& app);
void add_verify_command(CLI::App& app);
void add_bench_command(CLI::App& app);
void add_report_command(CLI::App& app);
void add_check_module_command(CLI::App& app);

} // namespace kel::host
