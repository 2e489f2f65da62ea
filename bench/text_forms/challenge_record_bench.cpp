// challenge_record_bench [NUM_VARIABLES [RATIO [REPEATS]]]
//
// Writes and reads back the Challenge record of a generated instance (by default
// num_variables=1000000,clauses_to_variables_ratio=4267: 4.267 million clauses), best of REPEATS.
// Prints the record's size, seconds and nanoseconds per clause for writing and for reading, and
// fails (status 1) when reading takes more than 2 seconds or the record does not round-trip.
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

int main(int argc, char** argv) {
  using namespace kel::satisfiability;
  Track track{argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000,
              argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 4267};
  int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  Seed seed{};
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(3 * i + 1);
  Challenge c = Challenge::generate_instance(seed, track);
  const double clauses = static_cast<double>(c.clauses.size());

  double best_write = 1e9, best_read = 1e9;
  std::string text;
  bool same = true;
  for (int r = 0; r < repeats; ++r) {
    text.clear();
    auto start = Clock::now();
    write_challenge_record(c, text);
    best_write = std::min(best_write, seconds_since(start));

    std::string error;
    start = Clock::now();
    auto back = read_challenge_record(text, error);
    best_read = std::min(best_read, seconds_since(start));
    if (!back) {
      std::fprintf(stderr, "challenge_record_bench: %s\n", error.c_str());
      return 1;
    }
    same = same && back->clauses.size() == c.clauses.size() &&
           back->clauses[c.clauses.size() / 2][2] == c.clauses[c.clauses.size() / 2][2];
  }
  std::printf("challenge record: %zu clauses, %.1f MB\n", c.clauses.size(), text.size() / 1e6);
  std::printf("  write %.3f s (%.1f ns/clause)\n", best_write, best_write * 1e9 / clauses);
  std::printf("  read  %.3f s (%.1f ns/clause)\n", best_read, best_read * 1e9 / clauses);
  if (!same) {
    std::printf("FAIL: the record did not round-trip\n");
    return 1;
  }
  if (best_read > 2.0) {
    std::printf("FAIL: reading took more than 2 s\n");
    return 1;
  }
  return 0;
}
