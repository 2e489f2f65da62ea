// kel: runs, generates, verifies and benchmarks satisfiability challenges through a solver
// module, the way a host runtime drives it.
#include "host/cli.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  CLI::App app{"kel: drive a metered SAT-solver module"};
  app.name("kel");
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "print help for every subcommand");
  app.footer("Exit status: 0 satisfied, 1 not satisfied or an error returned, 2 usage or input "
             "error, 3 refused allocation, 87 fuel exhausted. kel SUBCOMMAND --help lists the "
             "options of each.");
  kel::host::add_solve_command(app);
  kel::host::add_help_command(app);
  kel::host::add_generate_command(app);
  kel::host::add_verify_command(app);
  kel::host::add_bench_command(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "kel: %s (see kel --help)\n", e.what());
    return kel::host::exit_usage;
  } catch (const kel::host::ExitError& e) {
    std::fflush(stdout);
    if (!e.message.empty()) std::fprintf(stderr, "kel: %s\n", e.message.c_str());
    return e.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kel: %s\n", e.what());
    return kel::host::exit_usage;
  }
  return 0;
}
