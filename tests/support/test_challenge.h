// A challenge that a test builds and owns, in the boundary layout the module reads.
#pragma once

#include "kel-binary/include/kel/host.h"

#include <cstdint>
#include <vector>

namespace kel::test {

// Owns its clauses; `record` points into them, so the challenge moves but is not copied.
class TestChallenge {
public:
  // The first 8 bytes of the seed are `seed`, little-endian; the rest are zero.
  TestChallenge(std::vector<std::vector<std::int32_t>> clauses, std::uint64_t num_variables,
                std::uint64_t seed = 0);
  TestChallenge(TestChallenge&&) = default;
  TestChallenge& operator=(TestChallenge&&) = default;
  TestChallenge(const TestChallenge&) = delete;
  TestChallenge& operator=(const TestChallenge&) = delete;

  const std::vector<std::vector<std::int32_t>>& clauses() const { return clauses_; }
  kel_challenge record{};

  // True when `variables` (one byte per variable) satisfies every clause.
  bool satisfied_by(const std::vector<std::uint8_t>& variables) const;

private:
  std::vector<std::vector<std::int32_t>> clauses_;
  std::vector<kel_list> lists_;
};

} // namespace kel::test
