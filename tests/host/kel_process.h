// Runs the built `kel` binary as a child process and collects what it printed, and reads the
// flat JSON objects that `kel solve --format json` prints.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kel::test {

// Sanitizer runtimes reserve terabytes of address space and stop on an impossible request
// instead of letting it fail: runs under an address-space cap need the plain build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

struct KelRun {
  int status = -1; // exit status; -1 when the process ended by a signal
  std::string out;
  std::string err;
};

// How the child runs, beyond its arguments and standard input.
struct KelLimits {
  std::string stdout_path;      // standard output goes here (e.g. /dev/full), not collected
  int stdout_fd = -1;           // or to this descriptor (a pipe the test reads), not collected
  long long file_size = -1;     // RLIMIT_FSIZE in bytes; -1 leaves it
  long long address_space = -1; // RLIMIT_AS in bytes; -1 leaves it
  int open_files = 0;           // RLIMIT_NOFILE; 0 leaves it
};

// `kel args...` with `input` on standard input.
KelRun run_kel(const std::vector<std::string>& args, const std::string& input = "",
               const KelLimits& limits = {});

// The folder of the test's temporary files.
std::string temp_dir();

// A `kel` process left running, to be watched and signalled while it works.
class RunningKel {
public:
  explicit RunningKel(const std::vector<std::string>& args, const KelLimits& limits = {});
  int pid() const { return pid_; }
  // What it has printed so far.
  std::string out() const;
  // Its live child processes, as the kernel lists them.
  std::vector<int> children() const;
  // Waits (at most 60 s, then kills it and fails the test) and collects what it printed.
  KelRun wait();

private:
  int pid_ = -1;
  std::string out_path_, err_path_;
};

// Polls `ready` every few milliseconds for at most 60 s; false (and a test failure naming
// `what`) when it never held.
bool eventually(const char* what, const std::function<bool()>& ready);

// Writes `text` into a fresh file under the test's temporary folder and returns its path.
std::string temp_file(const std::string& name, const std::string& text);

// One flat JSON object: each value kept as its JSON text, strings decoded (without quotes).
// Fails the current test on anything else.
using Fields = std::map<std::string, std::string>;
Fields parse_flat_object(const std::string& line);

// One CSV record by the names of `header`'s columns; quoted fields unquoted, an empty field
// empty. Fails the current test when the two do not have as many fields.
Fields csv_record(const std::string& header, const std::string& line);

std::vector<std::string> lines_of(const std::string& text);

} // namespace kel::test
