// kel: runs, generates, verifies and benchmarks satisfiability challenges through a solver
// module, the way a host runtime drives it.
#include "host/bench_child.h"
#include "host/cli.h"
#include "host/output_file.h"
#include "host/usage.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The one line of an error: control bytes escaped and, as a last guard for messages that quote
// what they were given (CLI11's among them), at most a few hundred bytes.
std::string one_line(std::string_view message) {
  return kel::satisfiability::forms::printable(message, 400);
}

void report(const std::string& message) {
  std::fprintf(stderr, "kel: %s\n", one_line(message).c_str());
}

// The status of a command that ran to its end: a report that could not be written makes it 4,
// whatever the command found.
int finished(int status) {
  try {
    kel::host::finish_stdout();
  } catch (const kel::host::ExitError& e) {
    report(e.message);
    return e.status;
  }
  return status;
}

// CLI11's help and version texts, written through the checked standard output.
int print_exit(CLI::App& app, const CLI::Error& e) {
  std::ostringstream out, err;
  int status = app.exit(e, out, err);
  std::fputs(err.str().c_str(), stderr);
  try {
    kel::host::write_stdout(out.str());
  } catch (const kel::host::ExitError& failure) {
    report(failure.message);
    return failure.status;
  }
  return finished(status);
}

// Made without a single allocation: the heap may be what ran out.
int out_of_memory() {
  std::fflush(stdout);
  std::fprintf(stderr, "kel: out of memory while %s\n", kel::host::Activity::now());
  return kel::host::exit_refused;
}

int run(int argc, char** argv) {
  kel::host::Activity starting("starting");
  CLI::App app{"kel: drive a metered SAT-solver module"};
  app.name("kel");
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "print help for every subcommand");
  app.set_version_flag("--version", kel::host::version_text(),
                       "print kel's version and the commit it was built from");
  app.footer("Each subcommand has its own exit statuses and options: kel SUBCOMMAND --help. Across "
             "them: " +
             kel::host::exit_status_overview() + ".");
  kel::host::add_solve_command(app);
  kel::host::add_help_command(app);
  kel::host::add_generate_command(app);
  kel::host::add_verify_command(app);
  kel::host::add_bench_command(app);
  kel::host::add_report_command(app);
  kel::host::add_check_module_command(app);
  if (argc == 1) {
    report(kel::host::what_to_run(app));
    return kel::host::exit_usage;
  }
  try {
    kel::host::Activity running("running the command");
    app.parse(argc, argv);
    return finished(kel::host::exit_ok);
  } catch (const CLI::CallForHelp& e) {
    return print_exit(app, e);
  } catch (const CLI::CallForAllHelp& e) {
    return print_exit(app, e);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return print_exit(app, e);
    if (std::optional<std::string> unknown = kel::host::unknown_word(app, argc, argv))
      report(*unknown);
    else
      report(std::string(e.what()) + " (see kel --help)");
    return kel::host::exit_usage;
  } catch (const kel::host::ExitError& e) {
    if (e.message.empty()) return finished(e.status);
    std::fflush(stdout);
    report(e.message);
    return e.status;
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::exception& e) {
    report(e.what());
    return kel::host::exit_usage;
  }
}

} // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG and is reported, instead of a signal ending
  // the process with a partial file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // Under a tight address-space limit the command line itself may not fit (CLI11 builds every
  // subcommand's options first).
  try {
    // A child of kel bench started afresh under an address-space limit (bench_child.h).
    if (argc > 1 && std::string_view(argv[1]) == kel::host::kSolveChildWord)
      return kel::host::solve_child_main(argc, argv);
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}
