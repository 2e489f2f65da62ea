// flip_bench [--variables N[,N...]] [--flips F[,F...]] [--ratio R] [--seed HEX64]
//            [--rounds K] [--probsat PATH] [--callgrind-flips A,B] [--no-callgrind]
//
// breakweight's time per flip against probSAT's, the published solver of the same algorithm, on
// the same generated instances: by default num_variables 10^4, 10^5 and 10^6 at
// clauses_to_variables_ratio 4200 (--ratio), with a limit of flips per size (--flips: one value
// for every size or one per size; default 10^6, 2 x 10^6, 2 x 10^6), every instance from the
// same seed (--seed, default byte i = 0x3c + 17 i, the solver benchmark's). The benchmark's two
// builds of breakweight (libbreakweight_bench_plain.so, libbreakweight_bench.so) run the
// search with kel_bench_search; probSAT (--probsat PATH, else the PROBSAT environment
// variable) runs as `probSAT --runs 1 --maxflips F FILE 1` on the instance written as DIMACS,
// one process per run, and reports its flips. In each of K rounds (default 3), interleaved:
// each contender's set-up alone (0 flips; probSAT: 1) and its run to the limit. The time per
// flip is (run - set-up) / (flips of the run - flips of the set-up), probSAT's from the wall
// time of its process; per size the medians of the rounds are printed, and the target: plain
// breakweight's time per flip at most probSAT's. Without probSAT that target is `skipped`.
//
// Then, unless --no-callgrind, instructions per flip: this program runs itself under
// `valgrind --tool=callgrind --toggle-collect=kel_bench_search` on the first size's instance to
// the flip limits A < B (default 50000, 250000) with each build, and the difference of the two
// counts per flip is the build's figure. The target: metered / plain at most what velunder's step
// loop gets, measured the same way on the same instance (its benchmark builds to the same step
// limits, both before its first restart at 10^4 variables).
//
// A missed target prints MISSED and makes the exit status 1.
#include "bench/callgrind_totals.h"
#include "bench/command_line.h"
#include "bench/solver/bench_entry.h"
#include "host/lib/host_allocator.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using kel::bench::median;
using kel::bench::parse_decimal;
using kel::bench::parse_positive_list;
using kel::bench::self_path;

using Clock = std::chrono::steady_clock;
using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

// One of the benchmark's libraries: kel_bench_search and the fuel counter.
struct Library {
  const char* path;
  decltype(&kel_bench_search) search = nullptr;
  std::int64_t* fuel_remaining = nullptr;

  bool load() {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
      return false;
    }
    search = reinterpret_cast<decltype(search)>(dlsym(handle, "kel_bench_search"));
    fuel_remaining = static_cast<std::int64_t*>(dlsym(handle, "__fuel_remaining"));
    if (search == nullptr || fuel_remaining == nullptr) {
      std::fprintf(stderr, "%s does not export kel_bench_search and __fuel_remaining\n", path);
      return false;
    }
    return true;
  }
};

// One run: its time and the flips it made.
struct Run {
  double seconds = 0;
  std::uint64_t flips = 0;
};

// One search; it must leave nothing of the host allocator's behind.
Run run_library(const Library& lib, const Challenge& c, std::uint64_t flips) {
  *lib.fuel_remaining = INT64_MAX;
  const std::int64_t outstanding = kel::host::allocator_tally().outstanding_bytes;
  kel_bench_outcome outcome{};
  const auto start = Clock::now();
  lib.search(&c.record(), flips, &outcome);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (outcome.failed) {
    std::fprintf(stderr, "%s: the search failed\n", lib.path);
    std::exit(1);
  }
  if (kel::host::allocator_tally().outstanding_bytes != outstanding) {
    std::fprintf(stderr, "%s: the search left host memory allocated\n", lib.path);
    std::exit(1);
  }
  return Run{seconds, outcome.steps};
}

// probSAT on the DIMACS file, in a process of its own, to at most `flips` flips.
std::optional<Run> run_probsat(const std::string& probsat, const std::string& cnf,
                               std::uint64_t flips) {
  const std::string command = "'" + probsat + "' --runs 1 --maxflips " + std::to_string(flips) +
                              " '" + cnf + "' 1 2>/dev/null";
  const auto start = Clock::now();
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  char line[512];
  std::optional<std::uint64_t> made;
  while (std::fgets(line, sizeof line, child) != nullptr) {
    unsigned long long n = 0;
    if (std::sscanf(line, "c numFlips : %llu", &n) == 1) made = n;
  }
  pclose(child);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!made) return std::nullopt;
  return Run{seconds, *made};
}

double per_flip_ns(const Run& setup, const Run& run) {
  if (run.flips <= setup.flips) return 0;
  return (run.seconds - setup.seconds) * 1e9 / static_cast<double>(run.flips - setup.flips);
}

Seed default_seed() {
  Seed seed;
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(0x3C + 17 * i);
  return seed;
}

// ---- Arguments: every value is checked whole; anything else is a usage error.

constexpr const char* kUsageText =
    "[--variables N[,N...]] [--flips F[,F...]] [--ratio R] [--seed HEX64] [--rounds K] "
    "[--probsat PATH] [--callgrind-flips A,B] [--no-callgrind]";

int usage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s; usage: %s %s\n", program, problem.c_str(), program, kUsageText);
  return 2;
}

// ---- Instructions per flip under callgrind.

// --one LIBRARY N RATIO FLIPS SEED: one kel_bench_search call; prints the flips made.
int one_call(char** argv) {
  std::uint64_t n = 0, ratio = 0, flips = 0;
  std::string error;
  const std::optional<Seed> seed = kel::satisfiability::parse_seed_hex(argv[5], error);
  if (!parse_decimal(argv[2], n) || !parse_decimal(argv[3], ratio) ||
      !parse_decimal(argv[4], flips) || !seed)
    return 2;
  Library lib{argv[1]};
  if (!lib.load()) return 1;
  const Challenge c =
      Challenge::generate_instance(*seed, Track{n, static_cast<std::uint32_t>(ratio)});
  std::printf("%" PRIu64 "\n", run_library(lib, c, flips).flips);
  return 0;
}

struct Counted {
  double instructions;
  std::uint64_t flips;
};

std::optional<Counted> callgrind_count(const char* path, std::uint64_t n, std::uint32_t ratio,
                                       const Seed& seed, std::uint64_t flips) {
  const std::string out = "/tmp/kel-breakweight-callgrind." + std::to_string(getpid());
  const std::string command =
      "valgrind --tool=callgrind --toggle-collect=kel_bench_search --callgrind-out-file=" + out +
      " " + self_path() + " --one " + path + " " + std::to_string(n) + " " + std::to_string(ratio) +
      " " + std::to_string(flips) + " " + kel::satisfiability::format_seed_hex(seed) +
      " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  unsigned long long made = 0;
  const bool read = std::fscanf(child, "%llu", &made) == 1;
  if (pclose(child) != 0 || !read) return std::nullopt;
  const std::optional<double> total = kel::bench::callgrind_total(out);
  if (!total) return std::nullopt;
  return Counted{*total, made};
}

// Instructions per flip (per step, for velunder) of a library between the limits a < b; absent
// when valgrind failed or the search ended before b.
std::optional<double> per_flip_instructions(const char* path, std::uint64_t n, std::uint32_t ratio,
                                            const Seed& seed, std::uint64_t a, std::uint64_t b) {
  const auto low = callgrind_count(path, n, ratio, seed, a);
  const auto high = low ? callgrind_count(path, n, ratio, seed, b) : std::nullopt;
  if (!high || high->flips <= low->flips) return std::nullopt;
  return (high->instructions - low->instructions) / static_cast<double>(high->flips - low->flips);
}

// ---- Targets

struct Target {
  std::string what;
  std::optional<double> figure; // absent: skipped
  double bound;
  std::string aim;
};

// Prints the target; false when it is missed.
bool report(const Target& t) {
  if (!t.figure) {
    std::printf("  %-62s %9s  target at most %.3f%s: skipped\n", t.what.c_str(), "-", t.bound,
                t.aim.c_str());
    return true;
  }
  const bool met = *t.figure <= t.bound;
  std::printf("  %-62s %9.3f  target at most %.3f%s: %s\n", t.what.c_str(), *t.figure, t.bound,
              t.aim.c_str(), met ? "met" : "MISSED");
  return met;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--one") == 0) return one_call(argv + 1);

  std::vector<std::uint64_t> sizes{10000, 100000, 1000000};
  std::vector<std::uint64_t> flips{1000000, 2000000, 2000000};
  std::vector<std::uint64_t> callgrind_flips{50000, 250000};
  std::uint64_t ratio = 4200, rounds = 3;
  Seed seed = default_seed();
  const char* from_environment = std::getenv("PROBSAT");
  std::string probsat = from_environment != nullptr ? from_environment : "";
  bool callgrind = true, flips_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--no-callgrind") {
      callgrind = false;
      continue;
    }
    if (option != "--variables" && option != "--flips" && option != "--ratio" &&
        option != "--seed" && option != "--rounds" && option != "--probsat" &&
        option != "--callgrind-flips")
      return usage(argv[0], "unknown argument '" + std::string(option) + "'");
    if (i + 1 == argc) return usage(argv[0], std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    bool ok = true;
    if (option == "--variables") {
      ok = parse_positive_list(value, sizes);
    } else if (option == "--flips") {
      ok = parse_positive_list(value, flips);
      flips_given = true;
    } else if (option == "--ratio") {
      ok = parse_decimal(value, ratio) && ratio > 0 && ratio <= UINT32_MAX;
    } else if (option == "--seed") {
      std::string error;
      const std::optional<Seed> parsed = kel::satisfiability::parse_seed_hex(value, error);
      ok = parsed.has_value();
      if (ok) seed = *parsed;
    } else if (option == "--rounds") {
      ok = parse_decimal(value, rounds) && rounds >= 1 && rounds <= 1000;
    } else if (option == "--probsat") {
      probsat = value;
    } else { // --callgrind-flips
      ok = parse_positive_list(value, callgrind_flips) && callgrind_flips.size() == 2 &&
           callgrind_flips[0] < callgrind_flips[1];
    }
    if (!ok)
      return usage(argv[0],
                   "malformed value '" + std::string(value) + "' for " + std::string(option));
  }
  if (flips.size() != sizes.size()) {
    if (flips.size() != 1 && flips_given)
      return usage(argv[0], "--flips needs one value or one per size");
    flips.resize(sizes.size(), flips[0]);
  }
  if (!probsat.empty() && access(probsat.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s: probSAT at '%s' is not an executable file\n", argv[0],
                 probsat.c_str());
    return 2;
  }

  Library plain{KEL_BREAKWEIGHT_BENCH_PLAIN}, metered{KEL_BREAKWEIGHT_BENCH_METERED};
  if (!plain.load() || !metered.load()) return 1;
  const std::uint32_t r32 = static_cast<std::uint32_t>(ratio);

  std::printf("seed %s, ratio %" PRIu64 ", medians of %" PRIu64
              " interleaved rounds; probSAT: %s\n",
              kel::satisfiability::format_seed_hex(seed).c_str(), ratio, rounds,
              probsat.empty() ? "none (give --probsat PATH or PROBSAT=PATH)" : probsat.c_str());
  std::printf("%9s %9s %9s %6s %10s %10s %10s %10s\n", "variables", "clauses", "flips", "solved",
              "plain_ns", "metered_ns", "probsat_ns", "plain/");
  std::printf("%9s %9s %9s %6s %10s %10s %10s %10s\n", "", "", "", "", "/flip", "/flip", "/flip",
              "probsat");
  std::fflush(stdout);

  std::vector<Target> targets;
  const std::string cnf = "/tmp/kel-breakweight-bench." + std::to_string(getpid()) + ".cnf";
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    const Challenge c = Challenge::generate_instance(seed, Track{sizes[s], r32});
    if (!probsat.empty()) {
      FILE* out = std::fopen(cnf.c_str(), "w");
      if (out == nullptr || !kel::satisfiability::write_dimacs(c, out) || std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], cnf.c_str());
        return 1;
      }
    }
    std::vector<double> plain_ns, metered_ns, probsat_ns, ratios;
    Run last;
    for (std::uint64_t r = 0; r < rounds; ++r) {
      const Run plain_setup = run_library(plain, c, 0);
      last = run_library(plain, c, flips[s]);
      plain_ns.push_back(per_flip_ns(plain_setup, last));
      const Run metered_setup = run_library(metered, c, 0);
      metered_ns.push_back(per_flip_ns(metered_setup, run_library(metered, c, flips[s])));
      if (probsat.empty()) continue;
      const std::optional<Run> probsat_setup = run_probsat(probsat, cnf, 1);
      const std::optional<Run> probsat_run = run_probsat(probsat, cnf, flips[s]);
      if (!probsat_setup || !probsat_run) {
        std::fprintf(stderr, "%s: probSAT printed no flip count\n", argv[0]);
        std::remove(cnf.c_str());
        return 1;
      }
      probsat_ns.push_back(per_flip_ns(*probsat_setup, *probsat_run));
      ratios.push_back(plain_ns.back() / probsat_ns.back());
    }
    std::printf("%9" PRIu64 " %9zu %9" PRIu64 " %6s %10.1f %10.1f", sizes[s], c.clauses.size(),
                last.flips, last.flips < flips[s] ? "yes" : "no", median(plain_ns),
                median(metered_ns));
    if (probsat.empty()) {
      std::printf(" %10s %10s\n", "-", "-");
    } else {
      std::printf(" %10.1f %10.3f\n", median(probsat_ns), median(ratios));
    }
    std::fflush(stdout);
    targets.push_back(
        {"plain time per flip / probSAT's, " + std::to_string(sizes[s]) + " variables",
         probsat.empty() ? std::nullopt : std::optional<double>(median(ratios)), 1.0, ""});
  }
  std::remove(cnf.c_str());

  if (callgrind) {
    const std::uint64_t a = callgrind_flips[0], b = callgrind_flips[1];
    std::printf("instructions per flip (callgrind, %" PRIu64 " variables, flips %" PRIu64
                " to %" PRIu64 "):\n",
                sizes[0], a, b);
    const auto plain_ir = per_flip_instructions(plain.path, sizes[0], r32, seed, a, b);
    const auto metered_ir = per_flip_instructions(metered.path, sizes[0], r32, seed, a, b);
    const auto velunder_plain =
        per_flip_instructions(KEL_VELUNDER_BENCH_PLAIN, sizes[0], r32, seed, a, b);
    const auto velunder_metered =
        per_flip_instructions(KEL_VELUNDER_BENCH_METERED, sizes[0], r32, seed, a, b);
    const auto show = [](const char* name, const std::optional<double>& figure) {
      if (figure) {
        std::printf("  %-22s %10.1f\n", name, *figure);
      } else {
        std::printf("  %-22s n/a (valgrind failed, or the search ended before the flips)\n", name);
      }
    };
    show("plain", plain_ir);
    show("metered", metered_ir);
    show("velunder plain/step", velunder_plain);
    show("velunder metered/step", velunder_metered);
    if (!plain_ir || !metered_ir || !velunder_plain || !velunder_metered) {
      std::printf("bench: no instruction counts\n");
      return 1;
    }
    char aim[96];
    std::snprintf(aim, sizeof aim, " (velunder's step loop, metered %.1f / plain %.1f)",
                  *velunder_metered, *velunder_plain);
    targets.push_back(
        {"instructions per flip metered / plain, " + std::to_string(sizes[0]) + " variables",
         *metered_ir / *plain_ir, *velunder_metered / *velunder_plain, aim});
  }

  std::printf("targets:\n");
  int status = 0;
  for (const Target& t : targets)
    if (!report(t)) status = 1;
  return status;
}
