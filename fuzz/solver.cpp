// Fuzzes the solver on challenges decoded from the bytes, with a bound on its steps so that
// unsatisfiable inputs end too. Any literal may come up: 0, beyond num_variables, the 32-bit
// extremes, empty clauses, repeats and tautologies. The solver either unwinds with kel::Failure
// (nothing else may leave it) or returns; when it returns with nothing unsatisfied and no
// refuted clause, its assignment satisfies the challenge. Either way it leaves nothing
// allocated.
//
// Bytes: [0] num_variables (0 to 23), [1] seed byte 0, [2] step bound / 16, then clauses:
// every byte is a literal of the current clause, 0x80 ends the clause, 0x7f and 0x81 are
// INT32_MAX and INT32_MIN, and anything else is the byte read as a signed value folded
// into -31..31.
#include "host/lib/host_allocator.h"
#include "kel-algorithms/src/satisfiability/velunder/search.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-core/include/kel/core/failure.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

using kel::satisfiability::Challenge;
using kel::satisfiability::Clause;
using kel::satisfiability::Literal;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "solver fuzz: %s\n", what);
  std::abort();
}

Literal literal_of(std::uint8_t byte) {
  if (byte == 0x7f) return INT32_MAX;
  if (byte == 0x81) return INT32_MIN;
  return static_cast<Literal>(static_cast<std::int8_t>(byte)) % 32;
}

void run(const std::uint8_t* data, std::size_t size) {
  Challenge challenge{};
  challenge.num_variables = size > 0 ? data[0] % 24 : 0;
  if (size > 1) challenge.seed.bytes[0] = data[1];
  kel::velunder::SearchOptions options;
  options.max_steps = size > 2 ? 16u * data[2] : 0;
  Clause clause;
  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] == 0x80) {
      challenge.clauses.push(std::move(clause));
      clause = Clause();
    } else {
      clause.push(literal_of(data[i]));
    }
  }
  if (size > 3 && data[size - 1] != 0x80) challenge.clauses.push(std::move(clause));

  try {
    kel::velunder::SearchResult result = kel::velunder::search(challenge, options);
    if (result.assignment.size() != challenge.num_variables)
      finding("the assignment does not cover every variable");
    for (std::uint8_t b : result.assignment)
      if (b > 1) finding("an assignment entry that is neither 0 nor 1");
    if (result.satisfied() &&
        !kel::satisfiability::satisfies(challenge.record(), result.assignment))
      finding("the search ended with nothing unsatisfied, but the challenge is not satisfied");
    if (!result.finished && result.steps < options.max_steps)
      finding("the search stopped early with clauses unsatisfied");
  } catch (const kel::Failure&) {
    // An invariant violation: the expected end for literals outside 1..num_variables.
  } catch (...) {
    finding("something other than kel::Failure left the solver");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kel::host::reset_allocator_tally();
  run(data, size);
  if (kel::host::allocator_tally().outstanding_bytes != 0)
    finding("the search left allocated bytes behind");
  return 0;
}
