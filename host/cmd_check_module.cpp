// kel check-module: whether a module keeps the host contract (host/check_module/checks.h).
#include "host/check_module/checks.h"
#include "host/cli.h"
#include "host/exit_status.h"
#include "host/options.h"

#include <memory>
#include <string>

namespace kel::host {

namespace {

// Registers the check-module subcommand and hands its options to check::check_module, whose result
// becomes the result of the action. Fuel and timeout stay text while the command line is parsed
// and become numbers only when the action runs, so their defaults are written here as a user would
// type them.
struct CheckModuleOptions {
  std::string path;
  std::string fuel = "1000000000000";
  std::string timeout = "60";
};

} // namespace

void add_check_module_command(CLI::App& app) {
  // The parser writes into this object after this function has returned, and the action reads it
  // later still; the copy of the pointer in the lambda keeps it alive for both.
  auto options = std::make_shared<CheckModuleOptions>();
  CLI::App* command =
      app.add_subcommand("check-module", "check that a module keeps the host contract");
  command->add_option("path", options->path, "the module (a shared library) to check")
      ->type_name("PATH")
      ->required();
  command
      ->add_option("--fuel", options->fuel,
                   "the budget of each call that must solve its challenge (a small generated one)")
      ->type_name("N")
      ->capture_default_str();
  command
      ->add_option("--timeout", options->timeout,
                   "the wall-clock limit of each child process that runs module code (0: none)")
      ->type_name("SECONDS")
      ->capture_default_str();
  set_action(command, [options] {
    check::CheckOptions check;
    check.path = options->path;
    check.budget = integer_option("--fuel", options->fuel, 1);
    // Seconds in, milliseconds out: the default 60 becomes 60000.
    check.timeout_ms = seconds_option("--timeout", options->timeout);
    return check::check_module(check);
  });
  command->footer(
      "Prints one line per check: ok, FAIL with what was seen, skipped (a check that cannot run, "
      "as on an unmetered module), or varies (a call through restarts whose fuel may differ "
      "between processes). Every check that runs module code runs in a child process of its "
      "own. " +
      exit_status_footer("check-module"));
}

} // namespace kel::host
