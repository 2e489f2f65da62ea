// Runs the built `kel` binary as a child process and collects what it printed, and reads the
// flat JSON objects that `kel solve --format json` prints.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kel::test {

struct KelRun {
  int status = -1; // exit status; -1 when the process ended by a signal
  std::string out;
  std::string err;
};

// How the child runs, beyond its arguments and standard input.
struct KelLimits {
  std::string stdout_path;      // standard output goes here (e.g. /dev/full), not collected
  long long file_size = -1;     // RLIMIT_FSIZE in bytes; -1 leaves it
  long long address_space = -1; // RLIMIT_AS in bytes; -1 leaves it
};

// `kel args...` with `input` on standard input.
KelRun run_kel(const std::vector<std::string>& args, const std::string& input = "",
               const KelLimits& limits = {});

// The folder of the test's temporary files.
std::string temp_dir();

// Writes `text` into a fresh file under the test's temporary folder and returns its path.
std::string temp_file(const std::string& name, const std::string& text);

// One flat JSON object: each value kept as its JSON text, strings decoded (without quotes).
// Fails the current test on anything else.
using Fields = std::map<std::string, std::string>;
Fields parse_flat_object(const std::string& line);

std::vector<std::string> lines_of(const std::string& text);

} // namespace kel::test
