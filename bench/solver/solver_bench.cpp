// solver_bench [STEPS [RATIO [NUM_VARIABLES...]]]
//
// Runs the local search on generated instances (by default num_variables 10^4, 10^5 and 10^6 at
// clauses_to_variables_ratio 4200) for a fixed number of steps, STEPS (default 1000000),
// restarts included. One run per size, timed twice: set-up alone (a step limit of 0) and set-up
// plus the steps; ns/step is the difference divided by the steps. Also prints the peak of the
// module's memory counter above what the instance itself holds, per clause. The steps column
// lets the fuel of the metered module's run (measured elsewhere) be put per step.
#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel/runtime/counters.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kel::satisfiability::Challenge;

struct Timed {
  double seconds;
  std::int64_t peak_bytes; // above the bytes held before the run
  kel::velunder::SearchResult result;
};

Timed timed_search(const Challenge& c, std::uint64_t steps) {
  const std::int64_t held = __curr_memory_usage;
  __max_memory_usage = held;
  kel::velunder::SearchOptions options;
  options.max_steps = steps;
  const auto start = Clock::now();
  kel::velunder::SearchResult r = kel::velunder::search(c, options);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  return Timed{s, __max_memory_usage - held, static_cast<kel::velunder::SearchResult&&>(r)};
}

} // namespace

int main(int argc, char** argv) {
  const std::uint64_t steps = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const std::uint32_t ratio = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 4200;
  std::vector<std::uint64_t> sizes;
  for (int i = 3; i < argc; ++i)
    sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {10000, 100000, 1000000};

  std::printf("%12s %10s %12s %10s %10s %12s %10s %10s %12s\n", "variables", "clauses", "steps",
              "restarts", "setup_ms", "ns/step", "Msteps/s", "solved", "peak_B/cl");
  for (std::uint64_t n : sizes) {
    kel::satisfiability::Seed seed;
    for (int i = 0; i < 32; ++i)
      seed.bytes[i] = static_cast<std::uint8_t>(0x3C + 17 * i);
    Challenge c = Challenge::generate_instance(seed, kel::satisfiability::Track{n, ratio});
    const double clauses = static_cast<double>(c.clauses.size());
    const Timed setup = timed_search(c, 0);
    const Timed run = timed_search(c, steps);
    const std::uint64_t taken = run.result.steps;
    const double ns = taken ? (run.seconds - setup.seconds) * 1e9 / static_cast<double>(taken) : 0;
    std::printf("%12llu %10.0f %12llu %10llu %10.1f %12.1f %10.2f %10s %12.1f\n",
                static_cast<unsigned long long>(n), clauses, static_cast<unsigned long long>(taken),
                static_cast<unsigned long long>(run.result.restarts), setup.seconds * 1e3, ns,
                ns > 0 ? 1e3 / ns : 0.0, run.result.all_satisfied ? "yes" : "no",
                static_cast<double>(run.peak_bytes) / clauses);
  }
  return 0;
}
