// Temporary registrations until each subcommand lands in its own file.
#include "host/cli.h"
namespace kel::host {
void add_verify_command(CLI::App&) {}
void add_bench_command(CLI::App&) {}
} // namespace kel::host
