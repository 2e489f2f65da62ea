// solver_bench [--variables N[,N...]] [--steps S[,S...]] [--ratio R] [--rounds K]
//              [--callgrind-steps A,B] [--no-callgrind]
//
// The local search, plain against metered, on generated instances: by default num_variables
// 10^4 (twice), 10^5 and 10^6 at clauses_to_variables_ratio 4200, with a step limit per size
// (--steps: one value for every size or one per size; default 300000, 1000000, 1000000, 200000;
// restarts included). Each instance is generated once; the two libraries built for this benchmark from
// the module sources (libvelunder_bench_plain.so, libvelunder_bench.so, metered) then run it
// interleaved for K rounds (default 3): in each round, per library, set-up alone (a step limit
// of 0) and set-up plus the steps. Per size it prints the median of each figure:
//
//   ns/step     (time of the run - time of set-up) / steps, plain and metered, and their ratio
//   fuel/step   (fuel of the run - fuel of set-up) / steps, the budget being INT64_MAX
//   peak_B/cl   the metered library's __max_memory_usage over the run (counters reset before
//               each call; the instance is the host's and not counted) per clause
//
// Then, unless --no-callgrind, instructions per step of each library: this program runs itself
// under `valgrind --tool=callgrind --toggle-collect=kel_bench_search` on the instance of
// 10^4 variables (same seed and ratio) with the two step limits A < B (default 50000, 250000;
// below the first restart, so the work is the same in every process) and prints the difference
// of the two counts per step.
#include "bench/callgrind_totals.h"
#include "bench/solver/bench_entry.h"
#include "host/lib/host_allocator.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

constexpr std::int64_t full_budget = INT64_MAX;

// One of the benchmark's libraries: kel_bench_search and the counters it exports.
struct Library {
  const char* name;
  void* handle = nullptr;
  decltype(&kel_bench_search) search = nullptr;
  std::int64_t* fuel_remaining = nullptr;
  std::int64_t* total_memory_usage = nullptr;
  std::int64_t* curr_memory_usage = nullptr;
  std::int64_t* max_memory_usage = nullptr;

  bool load(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
      return false;
    }
    search = reinterpret_cast<decltype(search)>(dlsym(handle, "kel_bench_search"));
    fuel_remaining = static_cast<std::int64_t*>(dlsym(handle, "__fuel_remaining"));
    total_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__total_memory_usage"));
    curr_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__curr_memory_usage"));
    max_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__max_memory_usage"));
    if (!search || !fuel_remaining || !total_memory_usage || !curr_memory_usage ||
        !max_memory_usage) {
      std::fprintf(stderr, "%s does not export kel_bench_search and the counters\n", path);
      return false;
    }
    return true;
  }
};

// What one call did.
struct Run {
  double seconds = 0;
  std::int64_t fuel = 0;
  std::int64_t peak_bytes = 0;
  kel_bench_outcome outcome{};
};

const kel_challenge* record_of(const Challenge& c) {
  return reinterpret_cast<const kel_challenge*>(&c);
}

Run run(const Library& lib, const Challenge& c, std::uint64_t steps) {
  *lib.total_memory_usage = 0;
  *lib.curr_memory_usage = 0;
  *lib.max_memory_usage = 0;
  *lib.fuel_remaining = full_budget;
  const std::int64_t outstanding = kel::host::allocator_tally().outstanding_bytes;
  Run r;
  const auto start = Clock::now();
  lib.search(record_of(c), steps, &r.outcome);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.fuel = full_budget - *lib.fuel_remaining;
  r.peak_bytes = *lib.max_memory_usage;
  if (r.outcome.failed) {
    std::fprintf(stderr, "%s: the search failed\n", lib.name);
    std::exit(1);
  }
  if (kel::host::allocator_tally().outstanding_bytes != outstanding) {
    std::fprintf(stderr, "%s: the call left host memory allocated\n", lib.name);
    std::exit(1);
  }
  return r;
}

Challenge instance(std::uint64_t n, std::uint32_t ratio) {
  Seed seed;
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(0x3C + 17 * i);
  return Challenge::generate_instance(seed, Track{n, ratio});
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<std::uint64_t> parse_list(const char* text) {
  std::vector<std::uint64_t> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    values.push_back(std::strtoull(item.c_str(), nullptr, 10));
  return values;
}

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// --one LIBRARY N RATIO STEPS: one call of the library on the instance; prints its steps.
int one_call(const char* path, std::uint64_t n, std::uint32_t ratio, std::uint64_t steps) {
  Library lib{"one"};
  if (!lib.load(path)) return 1;
  Challenge c = instance(n, ratio);
  Run r = run(lib, c, steps);
  std::printf("%" PRIu64 "\n", r.outcome.steps);
  return 0;
}

struct Counted {
  double instructions;
  std::uint64_t steps;
};

// Instructions inside kel_bench_search (inclusive) for one call, counted by callgrind.
std::optional<Counted> callgrind_count(const char* path, std::uint64_t n, std::uint32_t ratio,
                                       std::uint64_t steps) {
  const std::string out = "/tmp/kel-solver-callgrind." + std::to_string(getpid());
  const std::string command =
      "valgrind --tool=callgrind --toggle-collect=kel_bench_search --callgrind-out-file=" + out +
      " " + self_path() + " --one " + path + " " + std::to_string(n) + " " + std::to_string(ratio) +
      " " + std::to_string(steps) + " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  unsigned long long taken = 0;
  const bool read = std::fscanf(child, "%llu", &taken) == 1;
  if (pclose(child) != 0 || !read) return std::nullopt;
  std::optional<double> total = kel::bench::callgrind_total(out);
  if (!total) return std::nullopt;
  return Counted{*total, taken};
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--variables N[,N...]] [--steps S[,S...]] [--ratio R] [--rounds K] "
               "[--callgrind-steps A,B] [--no-callgrind]\n",
               program);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--one") == 0)
    return one_call(argv[2], std::strtoull(argv[3], nullptr, 10),
                    static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)),
                    std::strtoull(argv[5], nullptr, 10));

  // 10^4 twice: 300000 steps end before its first restart (at 35 x 10^4), 10^6 steps run
  // through two restarts, whose learned clauses make the later steps dearer.
  std::vector<std::uint64_t> sizes{10000, 10000, 100000, 1000000};
  std::vector<std::uint64_t> steps{300000, 1000000, 1000000, 200000};
  std::vector<std::uint64_t> callgrind_steps{50000, 250000};
  std::uint32_t ratio = 4200;
  int rounds = 3;
  bool callgrind = true;
  bool steps_given = false;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--variables") == 0 && has_value) {
      sizes = parse_list(argv[++i]);
    } else if (std::strcmp(argv[i], "--steps") == 0 && has_value) {
      steps = parse_list(argv[++i]);
      steps_given = true;
    } else if (std::strcmp(argv[i], "--ratio") == 0 && has_value) {
      ratio = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--rounds") == 0 && has_value) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--callgrind-steps") == 0 && has_value) {
      callgrind_steps = parse_list(argv[++i]);
      if (callgrind_steps.size() != 2 || callgrind_steps[0] >= callgrind_steps[1])
        return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--no-callgrind") == 0) {
      callgrind = false;
    } else {
      return usage(argv[0]);
    }
  }
  if (sizes.empty() || steps.empty()) return usage(argv[0]);
  // One step limit serves every size; the defaults follow the default sizes, else the first.
  if (steps.size() != sizes.size()) {
    if (steps.size() != 1 && steps_given) return usage(argv[0]);
    steps.resize(sizes.size(), steps[0]);
  }

  Library plain{"plain"}, metered{"metered"};
  if (!plain.load(KEL_BENCH_PLAIN_MODULE) || !metered.load(KEL_BENCH_METERED_MODULE)) return 1;

  std::printf("%9s %9s %9s %8s %6s %9s %10s %10s %7s %10s %10s\n", "variables", "clauses", "steps",
              "restarts", "solved", "setup_ms", "plain_ns", "metered_ns", "ratio", "fuel/step",
              "peak_B/cl");
  std::printf("%9s %9s %9s %8s %6s %9s %10s %10s %7s %10s %10s\n", "", "", "", "", "", "(plain)",
              "/step", "/step", "", "", "");
  std::fflush(stdout);
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    const std::uint64_t n = sizes[s];
    const Challenge c = instance(n, ratio);
    const double clauses = static_cast<double>(c.clauses.size());
    std::vector<double> setup_s, plain_ns, metered_ns, ratios, fuel, peak;
    Run last;
    for (int r = 0; r < rounds; ++r) {
      const Run plain_setup = run(plain, c, 0);
      const Run plain_run = run(plain, c, steps[s]);
      const Run metered_setup = run(metered, c, 0);
      const Run metered_run = run(metered, c, steps[s]);
      if (plain_run.outcome.steps == 0 || metered_run.outcome.steps == 0) {
        std::printf("%9" PRIu64 ": no search steps (preprocessing decided the instance)\n", n);
        return 1;
      }
      const double p = (plain_run.seconds - plain_setup.seconds) * 1e9 /
                       static_cast<double>(plain_run.outcome.steps);
      const double m = (metered_run.seconds - metered_setup.seconds) * 1e9 /
                       static_cast<double>(metered_run.outcome.steps);
      setup_s.push_back(plain_setup.seconds);
      plain_ns.push_back(p);
      metered_ns.push_back(m);
      ratios.push_back(m / p);
      fuel.push_back(static_cast<double>(metered_run.fuel - metered_setup.fuel) /
                     static_cast<double>(metered_run.outcome.steps));
      peak.push_back(static_cast<double>(metered_run.peak_bytes) / clauses);
      last = metered_run;
    }
    std::printf("%9" PRIu64 " %9.0f %9" PRIu64 " %8" PRIu64 " %6s %9.1f %10.1f %10.1f %7.3f "
                "%10.1f %10.1f\n",
                n, clauses, last.outcome.steps, last.outcome.restarts,
                last.outcome.solved ? "yes" : "no", median(setup_s) * 1e3, median(plain_ns),
                median(metered_ns), median(ratios), median(fuel), median(peak));
    std::fflush(stdout);
  }

  if (callgrind) {
    const std::uint64_t n = 10000;
    std::printf("instructions per step (callgrind, %" PRIu64 " variables, steps %" PRIu64
                " and %" PRIu64 ", the difference per step):\n",
                n, callgrind_steps[0], callgrind_steps[1]);
    double per_step[2] = {0, 0};
    const char* paths[2] = {KEL_BENCH_PLAIN_MODULE, KEL_BENCH_METERED_MODULE};
    const char* names[2] = {"plain", "metered"};
    for (int b = 0; b < 2; ++b) {
      auto low = callgrind_count(paths[b], n, ratio, callgrind_steps[0]);
      auto high = low ? callgrind_count(paths[b], n, ratio, callgrind_steps[1]) : std::nullopt;
      if (!high || high->steps <= low->steps) {
        std::printf("  %-8s n/a (valgrind failed, or the search ended before the steps)\n",
                    names[b]);
        continue;
      }
      per_step[b] =
          (high->instructions - low->instructions) / static_cast<double>(high->steps - low->steps);
      std::printf("  %-8s %10.1f instructions/step\n", names[b], per_step[b]);
    }
    if (per_step[0] > 0 && per_step[1] > 0)
      std::printf("  ratio    %10.3f\n", per_step[1] / per_step[0]);
  }
  return 0;
}
