// metering_bench [--variables N[,N...]] [--ratio R] [--rounds K] [--target X] [--callgrind]
//
// The cost of metering: the plain module (libvelunder_plain.so) against the metered one in its
// two pass forms (libvelunder.so: pending charges in registers; libvelunder_rmw.so: two
// thread-local read-modify-writes per block), on the same search-heavy challenges, interleaved
// call by call in one process.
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
// program again with --one). Says so when the default form is slower than --target (1.10) x plain.
#include "bench/callgrind_totals.h"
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
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

constexpr std::int64_t ample_budget = std::int64_t{1} << 60;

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
    if (r.all_satisfied && r.restarts == 0 && !r.solved_by_preprocessing && r.steps > 0)
      return std::make_pair(std::move(c), r.steps);
  }
  return std::nullopt;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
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
  auto outcome = kel::host::call_module(*module, found->first.record(), std::nullopt, ample_budget);
  return outcome.error ? 1 : 0;
}

std::vector<std::uint64_t> parse_sizes(const char* text) {
  std::vector<std::uint64_t> sizes;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    sizes.push_back(std::strtoull(item.c_str(), nullptr, 10));
  return sizes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--one") == 0)
    return one_call(argv[2], std::strtoull(argv[3], nullptr, 10),
                    static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));

  std::vector<std::uint64_t> sizes{10000, 100000};
  std::uint32_t ratio = 3750;
  int rounds = 5;
  bool callgrind = false;
  double target = 1.10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--variables") == 0 && i + 1 < argc) {
      sizes = parse_sizes(argv[++i]);
    } else if (std::strcmp(argv[i], "--ratio") == 0 && i + 1 < argc) {
      ratio = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--target") == 0 && i + 1 < argc) {
      target = std::strtod(argv[++i], nullptr);
    } else if (std::strcmp(argv[i], "--callgrind") == 0) {
      callgrind = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--variables N[,N...]] [--ratio R] [--rounds K] [--target X] "
                   "[--callgrind]\n",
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
            kel::host::call_module(*b.module, challenge.record(), std::nullopt, ample_budget);
        if (outcome.error || !outcome.last_delivery ||
            !kel::satisfiability::satisfies(challenge.record(), *outcome.last_delivery)) {
          std::printf("%s: the call did not solve the challenge\n", b.name);
          return 1;
        }
        b.seconds.push_back(outcome.seconds);
        b.fuel = ample_budget - outcome.after.fuel_remaining;
      }
    }
    const double plain = median(builds[0].seconds);
    std::printf("n=%llu ratio=%u clauses=%zu steps=%llu rounds=%d\n",
                static_cast<unsigned long long>(n), ratio, challenge.clauses.size(),
                static_cast<unsigned long long>(steps), rounds);
    for (const Build& b : builds) {
      double t = median(b.seconds);
      std::printf("  %-12s %9.2f ms  x%.3f of plain  fuel/step %.1f", b.name, t * 1e3, t / plain,
                  static_cast<double>(b.fuel) / static_cast<double>(steps));
      if (callgrind) {
        auto ir = callgrind_instructions(b.path, n, ratio);
        if (ir)
          std::printf("  instructions/step %.1f", *ir / static_cast<double>(steps));
        else
          std::printf("  instructions/step n/a (valgrind failed)");
      }
      std::printf("\n");
    }
    const double ratio_of_default = median(builds[1].seconds) / plain;
    if (ratio_of_default > target) {
      std::printf("  metered is x%.3f of plain, above the target x%.2f\n", ratio_of_default,
                  target);
    }
    // Each module keys its hash containers per thread from the OS, and their probing is
    // charged: the two metered builds' fuel can differ slightly on a search (never on a
    // challenge that preprocessing solves; the tests compare the forms there).
  }
  return status;
}
