// output_bench [--kel PATH] [--dir DIR] [--variables N] [--ratio R] [--rounds K]
//              [--format text|json]
//
// `kel generate --format dimacs -o FILE` of num_variables=1000000,clauses_to_variables_ratio=4267
// (by default: 4.267 million clauses, about 103 MB) against a copy of the same bytes: the file
// that kel wrote is read and written to a new file in the same folder through a 1 MiB buffer,
// as cp does. Both start from a file that does not exist and end with the bytes handed to the
// kernel (neither waits for the disk), so the copy is what writing those bytes costs at least.
// The two alternate K times (5 by default) and the medians are compared: kel generate, process
// start and generation included, should take at most 3 times the copy. A missed target is said
// so and ends the program with status 1; an unknown argument is a usage error (status 2).
// --format json prints one object: generate_seconds, copy_seconds, bytes, ratio, target, met.
//
// DIR (default: a new folder under $TMPDIR or /tmp) must be on the disk to be measured; the
// files are removed afterwards.
#include "bench/command_line.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using kel::bench::median;

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 3.0;
const char* const kSeed = "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs kel generate to `path` and gives its wall time, or a negative value when it failed.
double time_generate(const std::string& kel, const std::string& track, const std::string& path) {
  std::vector<std::string> args{kel,   "generate", "--seed", kSeed, "--track",
                                track, "--format", "dimacs", "-o",  path};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, kel.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double seconds = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds;
}

// Copies `from` to a new file `to` and gives the wall time, or a negative value on failure.
double time_copy(const std::string& from, const std::string& to, std::vector<char>& buffer,
                 std::uint64_t* bytes) {
  const auto start = Clock::now();
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  std::uint64_t copied = 0;
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      ok = w > 0;
      done += ok ? w : 0;
    }
    copied += static_cast<std::uint64_t>(n);
  }
  if (in >= 0) ::close(in);
  if (out >= 0 && ::close(out) != 0) ok = false;
  const double seconds = seconds_since(start);
  *bytes = copied;
  return ok ? seconds : -1;
}

// The kel binary beside this program (both live in the build's bin/).
std::string default_kel() {
  const std::string self = kel::bench::self_path();
  if (self.empty()) return "kel";
  return self.substr(0, self.rfind('/') + 1) + "kel";
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--kel PATH] [--dir DIR] [--variables N] [--ratio R] [--rounds K] "
               "[--format text|json]\n",
               program);
  return 2;
}

using namespace kel::bench;

} // namespace

int main(int argc, char** argv) {
  std::string kel = default_kel(), dir;
  std::uint64_t n = kTargetVariables, ratio = kTargetRatio, rounds = 5;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--kel") == 0 && has_value) {
      kel = argv[++i];
    } else if (std::strcmp(argv[i], "--dir") == 0 && has_value) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--variables") == 0 && has_value) {
      if (!parse_decimal(argv[++i], n) || n == 0) return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--ratio") == 0 && has_value) {
      if (!parse_decimal(argv[++i], ratio)) return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && has_value) {
      if (!parse_decimal(argv[++i], rounds) || rounds == 0 || rounds > 100) return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--format") == 0 && has_value) {
      if (!parse_format(argv[++i], json)) return usage(argv[0]);
    } else {
      return usage(argv[0]);
    }
  }

  bool made_dir = false;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kel-output-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      std::perror("output_bench: cannot make a folder for the files");
      return 1;
    }
    dir = templ;
    made_dir = true;
  }
  const std::string track =
      "num_variables=" + std::to_string(n) + ",clauses_to_variables_ratio=" + std::to_string(ratio);
  const std::string generated = dir + "/generated.cnf", copied = dir + "/copied.cnf";
  std::vector<char> buffer(std::size_t{1} << 20);
  std::vector<double> generate_times, copy_times;
  std::uint64_t bytes = 0;
  bool ok = true;
  for (std::uint64_t r = 0; r < rounds && ok; ++r) {
    ::unlink(generated.c_str());
    ::unlink(copied.c_str());
    const double g = time_generate(kel, track, generated);
    const double c = g < 0 ? -1 : time_copy(generated, copied, buffer, &bytes);
    if (g < 0) std::fprintf(stderr, "output_bench: %s generate failed\n", kel.c_str());
    if (g >= 0 && c < 0) std::perror("output_bench: the copy failed");
    ok = g >= 0 && c >= 0;
    generate_times.push_back(g);
    copy_times.push_back(c);
  }
  ::unlink(generated.c_str());
  ::unlink(copied.c_str());
  if (made_dir) ::rmdir(dir.c_str());
  if (!ok) return 1;

  const double generate = median(generate_times), copy = median(copy_times);
  const double over_copy = generate / copy;
  // The target is set for the default instance; other sizes show the ratio alone.
  const bool targeted = n == kTargetVariables && ratio == kTargetRatio;
  const bool met = !targeted || over_copy <= kTarget;
  if (json) {
    std::printf("{\"num_variables\":%llu,\"clauses_to_variables_ratio\":%llu,\"bytes\":%llu,"
                "\"generate_seconds\":%.4f,\"copy_seconds\":%.4f,\"ratio\":%.3f",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(ratio),
                static_cast<unsigned long long>(bytes), generate, copy, over_copy);
    if (targeted) std::printf(",\"target\":%.2f,\"met\":%s", kTarget, met ? "true" : "false");
    std::printf("}\n");
    return met ? 0 : 1;
  }
  std::printf("kel generate --format dimacs %s: %.1f MB, medians of %llu\n", track.c_str(),
              static_cast<double>(bytes) / 1e6, static_cast<unsigned long long>(rounds));
  std::printf("  kel generate -o   %8.3f s\n", generate);
  std::printf("  copy of the file  %8.3f s (read and written through 1 MiB)\n", copy);
  std::printf("  ratio             %8.2f", over_copy);
  if (targeted) std::printf(" (target <= %.2f: %s)", kTarget, met ? "met" : "MISSED");
  std::printf("\n");
  if (!met)
    std::printf("output: kel generate takes %.2f x the copy, missing the target %.2f\n", over_copy,
                kTarget);
  return met ? 0 : 1;
}
