// generation_bench [NUM_VARIABLES [RATIO [REPEATS]]]
//
// Times Challenge::generate_instance on num_variables=1000000,clauses_to_variables_ratio=4267
// (by default) and, in the same run, its floor: the same number of raw Xoshiro256++ draws (six
// per clause) and one 12-byte block per clause through the same allocator, kept until the end
// like the clause lists. Prints nanoseconds per clause for both (best of REPEATS) and the ratio.
//
// A third figure, also in the same run, is generation's own request sequence with constant
// values in place of draws: both tables reserved and filled, the clause list reserved, one
// three-entry list per clause, the tables released, then the result released. Against it the
// generator's own work shows on its own; against the floor, the tables and the clause list count
// too. The allocator's state depends on the run before (the floor leaves millions of small free
// blocks that generation's first large request has to merge), so the runs go generation, floor,
// requests only, floor: generation and the requests-only run both follow a floor, and the floor
// always follows a run with generation's requests (and is the best of twice as many runs).
#include "kel-challenges/src/random/xoshiro256pp.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel/runtime/allocator.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
  const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const auto ratio =
      static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4267);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
  const Track track{n, ratio};

  std::uint64_t clauses = 0;
  double generation = 1e300, requests_only = 1e300, floor = 1e300;
  std::vector<void*> blocks;
  for (int r = 0; r < repeats; ++r) {
    generation = std::min(generation, time_generation(track, &clauses));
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
  std::printf("generation num_variables=%llu,clauses_to_variables_ratio=%u: %llu clauses\n",
              static_cast<unsigned long long>(n), ratio, static_cast<unsigned long long>(clauses));
  std::printf("  generate_instance  %8.2f ns/clause\n", per_clause);
  std::printf("  floor              %8.2f ns/clause (6 draws + one 12-byte block)\n",
              floor_per_clause);
  std::printf("  same requests      %8.2f ns/clause (no draws; generate_instance / this %.2f)\n",
              requests_per_clause, per_clause / requests_per_clause);
  std::printf("  ratio              %8.2f (target <= 1.50)   [checksum %llx]\n",
              per_clause / floor_per_clause, static_cast<unsigned long long>(sink & 0xFFFF));
  return 0;
}
