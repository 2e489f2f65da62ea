// A literal's variable, as the solver and its preprocessing compute it.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>

namespace kel::velunder {

// Variable index of a literal: |l| - 1, taken in 64 bits so that no literal wraps: 0 gives
// 2^64 - 1 and INT32_MIN gives 2^31 - 1, so a check against num_variables catches every literal
// out of range. Preprocessing makes that check; the literals after it all index a variable, and
// the index fits 32 bits.
inline std::uint64_t variable_of(satisfiability::Literal l) {
  const std::int64_t wide = l;
  return static_cast<std::uint64_t>(wide < 0 ? -wide : wide) - 1;
}

} // namespace kel::velunder
