#include "tests/support/test_challenge.h"

#include "kel-challenges/src/satisfiability/assignment_check.h"

#include <cstring>

namespace kel::test {

// Moving the vectors keeps their buffers where they are, so the record stays valid in the
// moved-to challenge.
TestChallenge::TestChallenge(std::vector<std::vector<std::int32_t>> clauses,
                             std::uint64_t num_variables, std::uint64_t seed)
    : clauses_(std::move(clauses)) {
  for (auto& c : clauses_)
    lists_.push_back({c.size(), c.data(), c.size()});
  record.clauses = {lists_.size(), lists_.data(), lists_.size()};
  std::memcpy(record.seed, &seed, sizeof seed);
  record.num_variables = num_variables;
}

bool TestChallenge::satisfied_by(const std::vector<std::uint8_t>& variables) const {
  return satisfiability::satisfies(record, variables);
}

} // namespace kel::test
