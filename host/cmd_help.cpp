// kel help: load the module and let it print its own help line.
#include "host/cli.h"
#include "host/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kel::host {

void add_help_command(CLI::App& app) {
  auto module_option = std::make_shared<ModuleOption>();
  CLI::App* help = app.add_subcommand("help", "print the module's help text");
  module_option->add_to(*help);
  help->callback([module_option] {
    std::unique_ptr<Module> module = module_option->load();
    std::fflush(stdout);
    module->help();
    // The help text has no result to return a failure in: a text that could not be written
    // ends the process abnormally, after the one line that says so.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      int error = errno;
      std::fprintf(stderr, "kel: cannot write the help text to standard output%s%s\n",
                   error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
      std::abort();
    }
  });
  help->footer(exit_status_footer("help"));
}

} // namespace kel::host
