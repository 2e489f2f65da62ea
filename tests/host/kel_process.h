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

// `kel args...` with `input` on standard input.
KelRun run_kel(const std::vector<std::string>& args, const std::string& input = "");

// Writes `text` into a fresh file under the test's temporary folder and returns its path.
std::string temp_file(const std::string& name, const std::string& text);

// One flat JSON object: each value kept as its JSON text, strings decoded (without quotes).
// Fails the current test on anything else.
using Fields = std::map<std::string, std::string>;
Fields parse_flat_object(const std::string& line);

std::vector<std::string> lines_of(const std::string& text);

} // namespace kel::test
