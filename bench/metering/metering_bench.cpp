// metering_bench [--variables N[,N...]] [--ratio R] [--rounds K] [--target X] [--callgrind]
//                [--step-variables N[,N...]] [--steps A,B]
//
// The cost of metering: the plain module (libvelunder_plain.so) against the metered one in two
// pass forms (libvelunder.so: the chord form, pending charges in registers and chord counters
// where the profile places them; libvelunder_rmw.so: two thread-local read-modify-writes per
// block), on the same search-heavy challenges, interleaved call by call in one process.
//
// A sound comparison needs the same work in every build. The plain module never runs out of
// fuel, so the calls must end by themselves: the challenges are generated ones (ratio 3750 by
// default, near the threshold) whose search succeeds before the first restart. Up to that
// restart the search depends only on the challenge, so every build and every call runs exactly
// the same steps. The internal search (kel_module_static, unmetered) finds such seeds and
// counts the steps.
//
// Prints per size: steps, the median wall time of each build, the ratios metered / plain, fuel
// per step (the call's fuel, set-up included, over its steps) and, with --callgrind, the
// instructions per step of each build (callgrind counts entry_point inclusively; it runs this
// program again with --one).
//
// With --callgrind it also measures the search's step loop alone, on the solver benchmark's
// instances (ratio 4200) of --step-variables (default 10^4 and 10^5): the benchmark's own
// builds of the module (kel_bench_search, with a step limit) run under callgrind to the step
// limits A and B (--steps, default 50000 and 250000, before the first restart at 35 steps per
// variable), and the difference of the two counts per step is each build's figure; the fuel per
// step at the first size comes from the same two limits, without callgrind.
//
// Then the targets, each figure beside its own, and a plain word when one is missed (the exit
// status is then 1): without --callgrind, metered / plain wall time at most --target (1.03, the
// median of 9 rounds at 10^5 variables in make bench); with it, metered / plain instructions per
// step at most 1.10 (aiming for 1.09), over a whole entry_point at most 1.219 (the register
// form's, before chord counters), and fuel per step at 10^4 below 1101 (its figure before loops
// were charged by counting).
#include "bench/callgrind_totals.h"
#include "bench/command_line.h"
#include "bench/solver/bench_entry.h"
#include "host/lib/module.h"
#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kel::bench::median;
using kel::bench::parse_decimal;
using kel::bench::parse_list;
using kel::bench::parse_positive_list;
using kel::bench::self_path;

using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

constexpr std::int64_t kAmpleBudget = std::int64_t{1} << 60;

struct Build {
  const char* name;
  const char* path;
  std::unique_ptr<kel::host::Module> module;
  std::vector<double> seconds;
  std::int64_t fuel = 0;
};

Seed seed_of(std::uint64_t n, std::uint64_t attempt) {
  Seed s{};
  for (int i = 0; i < 32; ++i)
    s.bytes[i] = static_cast<std::uint8_t>((n * 131 + attempt * 977 + i * 29) >> (i % 3));
  s.bytes[0] = static_cast<std::uint8_t>(attempt);
  s.bytes[1] = static_cast<std::uint8_t>(attempt >> 8);
  return s;
}

// A challenge of `n` variables that the search solves before its first restart, and its steps.
std::optional<std::pair<Challenge, std::uint64_t>> solvable_challenge(std::uint64_t n,
                                                                      std::uint32_t ratio) {
  for (std::uint64_t attempt = 0; attempt < 40; ++attempt) {
    Challenge c = Challenge::generate_instance(seed_of(n, attempt), Track{n, ratio});
    kel::velunder::SearchOptions options;
    options.max_steps = kel::velunder::STEP_LIMIT_FACTOR * n;
    kel::velunder::SearchResult r = kel::velunder::search(c, options);
    if (r.satisfied() && r.restarts == 0 && !r.solved_by_preprocessing && r.steps > 0)
      return std::make_pair(std::move(c), r.steps);
  }
  return std::nullopt;
}

// Instructions of entry_point, inclusive, for one call of `module_path` on the challenge of
// size n (this program run again under callgrind with --one).
std::optional<double> callgrind_instructions(const std::string& module_path, std::uint64_t n,
                                             std::uint32_t ratio) {
  std::string out = "/tmp/kel-metering-callgrind." + std::to_string(getpid());
  std::string command =
      "valgrind --tool=callgrind --toggle-collect=entry_point --callgrind-out-file=" + out + " " +
      self_path() + " --one " + module_path + " " + std::to_string(n) + " " +
      std::to_string(ratio) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return kel::bench::callgrind_total(out);
}

int one_call(const char* module_path, std::uint64_t n, std::uint32_t ratio) {
  auto found = solvable_challenge(n, ratio);
  if (!found) return 1;
  std::string error;
  auto module = kel::host::Module::load(module_path, error);
  if (!module) return 1;
  auto outcome = kel::host::call_module(*module, found->first.record(), std::nullopt, kAmpleBudget);
  return outcome.error ? 1 : 0;
}

// The solver benchmark's instance of n variables at `ratio`.
Challenge step_instance(std::uint64_t n, std::uint32_t ratio) {
  Seed seed;
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(0x3C + 17 * i);
  return Challenge::generate_instance(seed, Track{n, ratio});
}

// --search LIBRARY N RATIO STEPS: one kel_bench_search call of a benchmark build of the module
// on step_instance(N, RATIO) with a step limit; prints the steps taken and the fuel used.
int search_call(const char* path, std::uint64_t n, std::uint32_t ratio, std::uint64_t steps) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return 1;
  auto search = reinterpret_cast<decltype(&kel_bench_search)>(dlsym(handle, "kel_bench_search"));
  auto* fuel = static_cast<std::int64_t*>(dlsym(handle, "__fuel_remaining"));
  if (search == nullptr || fuel == nullptr) return 1;
  const Challenge c = step_instance(n, ratio);
  *fuel = INT64_MAX;
  kel_bench_outcome outcome{};
  search(reinterpret_cast<const kel_challenge*>(&c), steps, &outcome);
  if (outcome.failed) return 1;
  std::printf("%llu %lld\n", static_cast<unsigned long long>(outcome.steps),
              static_cast<long long>(INT64_MAX - *fuel));
  return 0;
}

struct Searched {
  std::uint64_t steps = 0;
  std::int64_t fuel = 0;
  double instructions = 0;
};

// One search_call in a child process, under callgrind (counting kel_bench_search) or not.
std::optional<Searched> searched(const char* path, std::uint64_t n, std::uint32_t ratio,
                                 std::uint64_t steps, bool count) {
  const std::string out = "/tmp/kel-metering-steps." + std::to_string(getpid());
  std::string command = self_path() + " --search " + path + " " + std::to_string(n) + " " +
                        std::to_string(ratio) + " " + std::to_string(steps) + " 2>/dev/null";
  if (count)
    command =
        "valgrind --tool=callgrind --toggle-collect=kel_bench_search --callgrind-out-file=" + out +
        " " + command;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  Searched r;
  unsigned long long taken = 0;
  long long fuel = 0;
  const bool read = std::fscanf(child, "%llu %lld", &taken, &fuel) == 2;
  if (pclose(child) != 0 || !read) return std::nullopt;
  r.steps = taken;
  r.fuel = fuel;
  if (count) {
    std::optional<double> total = kel::bench::callgrind_total(out);
    if (!total) return std::nullopt;
    r.instructions = *total;
  }
  return r;
}

// Per step between the step limits a < b: instructions (callgrind) or fuel.
std::optional<double> per_step(const char* path, std::uint64_t n, std::uint64_t a, std::uint64_t b,
                               bool count) {
  auto low = searched(path, n, 4200, a, count);
  auto high = low ? searched(path, n, 4200, b, count) : std::nullopt;
  if (!high || high->steps <= low->steps) return std::nullopt;
  const double steps = static_cast<double>(high->steps - low->steps);
  return count ? (high->instructions - low->instructions) / steps
               : static_cast<double>(high->fuel - low->fuel) / steps;
}

// A figure beside its target; false when the target is missed.
bool against(const char* what, double figure, double target, const char* aim) {
  const bool met = figure <= target;
  std::printf("  %-64s %9.3f  target at most %.5g%s: %s\n", what, figure, target, aim,
              met ? "met" : "MISSED");
  return met;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--one") == 0)
    return one_call(argv[2], std::strtoull(argv[3], nullptr, 10),
                    static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
  if (argc == 6 && std::strcmp(argv[1], "--search") == 0)
    return search_call(argv[2], std::strtoull(argv[3], nullptr, 10),
                       static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)),
                       std::strtoull(argv[5], nullptr, 10));

  std::vector<std::uint64_t> sizes{10000, 100000};
  std::uint32_t ratio = 3750;
  int rounds = 5;
  bool callgrind = false;
  double target = 1.03;
  std::vector<std::uint64_t> step_sizes{10000, 100000};
  std::vector<std::uint64_t> step_limits{50000, 250000};
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    std::uint64_t value = 0;
    bool ok = true;
    if (option == "--callgrind") {
      callgrind = true;
    } else if (!has_value) {
      ok = false;
    } else if (option == "--variables") {
      ok = parse_positive_list(argv[++i], sizes);
    } else if (option == "--ratio") {
      ok = parse_decimal(argv[++i], value) && value > 0 && value <= UINT32_MAX;
      ratio = static_cast<std::uint32_t>(value);
    } else if (option == "--rounds") {
      ok = parse_decimal(argv[++i], value) && value >= 1 && value <= 1000;
      rounds = static_cast<int>(value);
    } else if (option == "--target") {
      char* end = nullptr;
      target = std::strtod(argv[++i], &end);
      ok = *end == '\0' && target > 0;
    } else if (option == "--step-variables") {
      ok = parse_positive_list(argv[++i], step_sizes);
    } else if (option == "--steps") {
      ok = parse_list(argv[++i], step_limits) && step_limits.size() == 2 &&
           step_limits[0] < step_limits[1];
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "usage: %s [--variables N[,N...]] [--ratio R] [--rounds K] [--target X] "
                   "[--callgrind] [--step-variables N[,N...]] [--steps A,B]\n",
                   argv[0]);
      return 2;
    }
  }

  Build builds[] = {{"plain", KEL_PLAIN_MODULE, nullptr, {}, 0},
                    {"metered", KEL_METERED_MODULE, nullptr, {}, 0},
                    {"metered-rmw", KEL_RMW_MODULE, nullptr, {}, 0}};
  for (Build& b : builds) {
    std::string error;
    b.module = kel::host::Module::load(b.path, error);
    if (!b.module) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }

  int status = 0;
  struct Target {
    std::string what;
    double figure, target;
    const char* aim;
  };
  std::vector<Target> targets;
  char what[160];
  for (std::uint64_t n : sizes) {
    auto found = solvable_challenge(n, ratio);
    if (!found) {
      std::printf("n=%llu ratio=%u: no challenge solved before the first restart\n",
                  static_cast<unsigned long long>(n), ratio);
      status = 1;
      continue;
    }
    const Challenge& challenge = found->first;
    const std::uint64_t steps = found->second;
    for (Build& b : builds)
      b.seconds.clear();
    for (int r = 0; r < rounds; ++r) {
      for (Build& b : builds) {
        auto outcome =
            kel::host::call_module(*b.module, challenge.record(), std::nullopt, kAmpleBudget);
        if (outcome.error || !outcome.last_delivery ||
            !kel::satisfiability::satisfies(challenge.record(), *outcome.last_delivery)) {
          std::printf("%s: the call did not solve the challenge\n", b.name);
          return 1;
        }
        b.seconds.push_back(outcome.seconds);
        b.fuel = kAmpleBudget - outcome.after.fuel_remaining;
      }
    }
    const double plain = median(builds[0].seconds);
    std::printf("n=%llu ratio=%u clauses=%zu steps=%llu rounds=%d\n",
                static_cast<unsigned long long>(n), ratio, challenge.clauses.size(),
                static_cast<unsigned long long>(steps), rounds);
    double instructions[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      const Build& b = builds[i];
      double t = median(b.seconds);
      std::printf("  %-12s %9.2f ms  x%.3f of plain  fuel/step %.1f", b.name, t * 1e3, t / plain,
                  static_cast<double>(b.fuel) / static_cast<double>(steps));
      if (callgrind) {
        auto ir = callgrind_instructions(b.path, n, ratio);
        if (ir) {
          instructions[i] = *ir;
          std::printf("  instructions/step %.1f", *ir / static_cast<double>(steps));
        } else {
          std::printf("  instructions/step n/a (valgrind failed)");
        }
      }
      std::printf("\n");
    }
    // A run for callgrind's counts prints its wall times beside them, but checks the counts only.
    if (!callgrind) {
      std::snprintf(what, sizeof what, "wall time metered / plain, %llu variables (median of %d)",
                    static_cast<unsigned long long>(n), rounds);
      targets.push_back({what, median(builds[1].seconds) / plain, target, ""});
    }
    if (callgrind && instructions[0] > 0 && instructions[1] > 0) {
      std::snprintf(what, sizeof what,
                    "instructions of entry_point metered / plain, %llu variables",
                    static_cast<unsigned long long>(n));
      targets.push_back({what, instructions[1] / instructions[0], 1.219, " (register form's)"});
    }
    // Each module keys its hash containers per thread from the OS, and their probing is
    // charged: the two metered builds' fuel can differ slightly on a search (never on a
    // challenge that preprocessing solves; the tests compare the forms there).
  }

  if (callgrind) {
    const std::uint64_t a = step_limits[0], b = step_limits[1];
    std::printf("the step loop (solver benchmark instances, ratio 4200), steps %llu to %llu:\n",
                static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
    for (std::size_t i = 0; i < step_sizes.size(); ++i) {
      const std::uint64_t n = step_sizes[i];
      auto plain = per_step(KEL_BENCH_PLAIN_MODULE, n, a, b, true);
      auto metered = per_step(KEL_BENCH_METERED_MODULE, n, a, b, true);
      auto fuel = i == 0 ? per_step(KEL_BENCH_METERED_MODULE, n, a, b, false) : std::nullopt;
      if (!plain || !metered) {
        std::printf("  %llu variables: n/a (valgrind failed, or the search ended before the "
                    "steps)\n",
                    static_cast<unsigned long long>(n));
        status = 1;
        continue;
      }
      std::printf("  %llu variables: plain %.1f, metered %.1f instructions/step",
                  static_cast<unsigned long long>(n), *plain, *metered);
      if (fuel) std::printf(", fuel/step %.1f", *fuel);
      std::printf("\n");
      std::snprintf(what, sizeof what, "instructions per step metered / plain, %llu variables",
                    static_cast<unsigned long long>(n));
      targets.push_back({what, *metered / *plain, 1.10, " (aim 1.09)"});
      if (fuel) {
        std::snprintf(what, sizeof what, "fuel per step, %llu variables",
                      static_cast<unsigned long long>(n));
        targets.push_back({what, *fuel, 1100.9, " (below 1101)"});
      }
    }
  }

  std::printf("targets:\n");
  for (const Target& t : targets)
    if (!against(t.what.c_str(), t.figure, t.target, t.aim)) status = 1;
  return status;
}
