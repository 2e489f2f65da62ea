// generation_bench [--variables N] [--ratio R] [--repeats K] [--format text|json]
//
// Times Challenge::generate_instance on num_variables=1000000,clauses_to_variables_ratio=4267
// (by default) and, in the same run, its floor: the same number of raw Xoshiro256++ draws (six
// per clause) and one 12-byte block per clause through the same allocator, kept until the end
// like the clause lists. Prints nanoseconds per clause for both (best of K runs, 5 by default)
// and the ratio beside its target (at most 1.5, for the default instance); a missed target is
// said so and ends the program with status 1. --format json prints one object instead, with
// ns_per_clause, floor_ns_per_clause, requests_ns_per_clause, ratio and, for the default instance,
// target and met. An unknown argument is a usage error (status 2).
//
// A third figure, also in the same run, is generation's own request sequence with constant
// values in place of draws: both tables reserved and filled, the clause list reserved, one
// three-entry list per clause, the tables released, then the result released. Against it the
// generator's own work shows on its own; against the floor, the tables and the clause list count
// too. The allocator's state depends on the run before (the floor leaves millions of small free
// blocks that generation's first large request has to merge), so the runs go generation, floor,
// requests only, floor: generation and the requests-only run both follow a floor, and the floor
// always follows a run with generation's requests (and is the best of twice as many runs).
#include "bench/command_line.h"
#include "kel-challenges/src/random/xoshiro256pp.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-core/include/kel/core/failure.h"
#include "runtime/include/kel/runtime/allocator.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t sink = 0;

double time_generation(const Track& track, std::uint64_t* clauses) {
  Seed seed;
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(0x5A + 11 * i);
  const auto start = Clock::now();
  {
    Challenge c = Challenge::generate_instance(seed, track);
    *clauses = c.clauses.size();
    sink ^= static_cast<std::uint64_t>(c.clauses[c.clauses.size() / 2][1]);
  }
  return seconds_since(start);
}

double time_requests_only(std::uint64_t clauses) {
  using kel::satisfiability::Clause;
  using kel::satisfiability::Literal;
  const std::size_t cells = static_cast<std::size_t>(clauses) * 3;
  const auto start = Clock::now();
  {
    kel::Vec<Clause> result;
    {
      kel::Vec<Literal> variables = kel::Vec<Literal>::with_capacity(cells);
      for (std::size_t i = 0; i < cells; ++i)
        variables.push(static_cast<Literal>(1 + (i & 1023)));
      kel::Vec<Literal> signs = kel::Vec<Literal>::with_capacity(cells);
      for (std::size_t i = 0; i < cells; ++i)
        signs.push((i & 4) != 0 ? 1 : -1);
      result = kel::Vec<Clause>::with_capacity(clauses);
      const Literal* var = variables.data();
      const Literal* sign = signs.data();
      for (std::size_t i = 0; i < cells; i += 3) {
        Clause clause = Clause::with_capacity(3);
        clause.push(var[i] * sign[i]);
        clause.push(var[i + 1] * sign[i + 1]);
        clause.push(var[i + 2] * sign[i + 2]);
        result.push(std::move(clause));
      }
    }
    sink ^= static_cast<std::uint64_t>(result[result.size() / 2][1]);
  }
  return seconds_since(start);
}

double time_floor(std::uint64_t clauses, std::vector<void*>& blocks) {
  kel::random::Xoshiro256ppGenerator g = kel::random::xoshiro_from_u64(sink | 1);
  const auto start = Clock::now();
  for (std::uint64_t i = 0; i < clauses; ++i) {
    auto* block = static_cast<std::int32_t*>(kel::rt::allocate(12, 4));
    block[0] = static_cast<std::int32_t>(g.draw_u64() >> 32);
    block[1] = static_cast<std::int32_t>(g.draw_u64() >> 32);
    block[2] = static_cast<std::int32_t>(g.draw_u64() >> 32);
    sink += g.draw_u64() ^ g.draw_u64() ^ g.draw_u64();
    blocks[i] = block;
  }
  for (void* b : blocks)
    kel::rt::deallocate(b, 12, 4);
  return seconds_since(start);
}

constexpr double kTarget = 1.5;

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--variables N] [--ratio R] [--repeats K] [--format text|json]\n",
               program);
  return 2;
}

using namespace kel::bench;

} // namespace

int main(int argc, char** argv) {
  std::uint64_t n = kTargetVariables, ratio_arg = kTargetRatio, repeats_arg = 5;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--variables") == 0 && has_value) {
      if (!parse_decimal(argv[++i], n) || n == 0) return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--ratio") == 0 && has_value) {
      if (!parse_decimal(argv[++i], ratio_arg) || ratio_arg > UINT32_MAX) return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--repeats") == 0 && has_value) {
      if (!parse_decimal(argv[++i], repeats_arg) || repeats_arg == 0 || repeats_arg > 1000)
        return usage(argv[0]);
    } else if (std::strcmp(argv[i], "--format") == 0 && has_value) {
      if (!parse_format(argv[++i], json)) return usage(argv[0]);
    } else {
      return usage(argv[0]);
    }
  }
  const auto ratio = static_cast<std::uint32_t>(ratio_arg);
  const int repeats = static_cast<int>(repeats_arg);
  const Track track{n, ratio};
  std::uint64_t clauses = 0;
  double generation = 1e300, requests_only = 1e300, floor = 1e300;
  std::vector<void*> blocks;
  for (int r = 0; r < repeats; ++r) {
    try {
      generation = std::min(generation, time_generation(track, &clauses));
    } catch (const kel::Failure& failure) {
      std::fprintf(stderr, "generation_bench: cannot generate this instance: %s\n",
                   failure.message);
      return 2;
    }
    blocks.resize(clauses);
    floor = std::min(floor, time_floor(clauses, blocks));
    requests_only = std::min(requests_only, time_requests_only(clauses));
    floor = std::min(floor, time_floor(clauses, blocks));
  }
  if (clauses == 0) {
    std::printf("generation: no clauses for num_variables=%llu,clauses_to_variables_ratio=%u\n",
                static_cast<unsigned long long>(n), ratio);
    return 1;
  }
  const double per_clause = generation * 1e9 / static_cast<double>(clauses);
  const double floor_per_clause = floor * 1e9 / static_cast<double>(clauses);
  const double requests_per_clause = requests_only * 1e9 / static_cast<double>(clauses);
  const double over_floor = per_clause / floor_per_clause;
  // The target is set for the default instance; other sizes show the ratio alone.
  const bool targeted = n == kTargetVariables && ratio == kTargetRatio;
  const bool met = !targeted || over_floor <= kTarget;
  if (json) {
    std::printf("{\"num_variables\":%llu,\"clauses_to_variables_ratio\":%u,\"clauses\":%llu,"
                "\"ns_per_clause\":%.2f,\"floor_ns_per_clause\":%.2f,"
                "\"requests_ns_per_clause\":%.2f,\"ratio\":%.3f",
                static_cast<unsigned long long>(n), ratio, static_cast<unsigned long long>(clauses),
                per_clause, floor_per_clause, requests_per_clause, over_floor);
    if (targeted) std::printf(",\"target\":%.2f,\"met\":%s", kTarget, met ? "true" : "false");
    std::printf("}\n");
    return met ? 0 : 1;
  }
  std::printf("generation num_variables=%llu,clauses_to_variables_ratio=%u: %llu clauses\n",
              static_cast<unsigned long long>(n), ratio, static_cast<unsigned long long>(clauses));
  std::printf("  generate_instance  %8.2f ns/clause\n", per_clause);
  std::printf("  floor              %8.2f ns/clause (6 draws + one 12-byte block)\n",
              floor_per_clause);
  std::printf("  same requests      %8.2f ns/clause (no draws; generate_instance / this %.2f)\n",
              requests_per_clause, per_clause / requests_per_clause);
  std::printf("  ratio              %8.2f", over_floor);
  if (targeted) std::printf(" (target <= %.2f: %s)", kTarget, met ? "met" : "MISSED");
  std::printf("   [checksum %llx]\n", static_cast<unsigned long long>(sink & 0xFFFF));
  if (!met)
    std::printf("generation: %.2f x the floor misses the target %.2f\n", over_floor, kTarget);
  return met ? 0 : 1;
}
