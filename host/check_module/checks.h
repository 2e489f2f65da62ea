// kel check-module: whether a module keeps the host contract, one line per check.
//
// The file is read first (its exports and imports); every check that runs module code, loading
// it included, runs in a child process of its own that loads the module afresh, so a module that
// crashes, hangs or ends the process fails that check and no other. Each line starts with the
// check's outcome: ok, FAIL (with what was seen), skipped (a check that cannot run, because the
// module is unmetered or an earlier check it builds on failed) or varies (the one check whose
// figures may differ between processes).
#pragma once

#include <cstdint>
#include <string>

namespace kel::host::check {

struct CheckOptions {
  std::string path;
  std::int64_t budget;     // the fuel budget of the calls that must solve their challenge
  std::int64_t timeout_ms; // the wall-clock limit of each child process; 0 none
};

// Runs every check, printing its line as it ends. Returns 0 when no check failed, 1 when one
// did. A file that is no kel module, lacks one of the seven exports or does not load ends with
// an ExitError (status 2) naming what is missing, after the lines of the checks that ran.
int check_module(const CheckOptions& options);

} // namespace kel::host::check
