// Sampling rules over the seeded generators (ChaCha12Generator, Xoshiro256ppGenerator, or any
// type with draw_u32 / draw_u64). Each rule fixes how many raw draws it consumes, so streams
// match draw for draw; the two uniform-integer rules differ in their rejection zone and are
// not interchangeable.
#pragma once

#include "kel-core/include/kel/core/failure.h"

#include <bit>
#include <cstdint>

namespace kel::random {

// One draw_u64: true exactly when the draw is below p * 2^64. p = 0.5 makes that the draw's top
// bit being 0. p >= 1 is always true and p <= 0 (or NaN) always false; the draw is consumed
// either way.
template <typename G> inline bool draw_bernoulli(G& g, double p) {
  const std::uint64_t v = g.draw_u64();
  if (!(p > 0.0)) return false;
  if (p >= 1.0) return true;
  // p * 2^64 is exact in double and below 2^64; v lies below that real bound exactly when it
  // lies below the bound's ceiling.
  const double scaled = p * 18446744073709551616.0;
  std::uint64_t bound = static_cast<std::uint64_t>(scaled);
  if (static_cast<double>(bound) < scaled) ++bound;
  return v < bound;
}

// One draw_u32: true exactly when its top bit is 1.
template <typename G> inline bool draw_bool(G& g) {
  return (g.draw_u32() >> 31) != 0;
}

// A one-off uniform value in [low, high) over unsigned 64-bit values: widening multiply of a
// draw_u64 by the range, with the conservative zone (range << leading_zeros(range)) - 1.
template <typename G>
inline std::uint64_t uniform_int_single(G& g, std::uint64_t low, std::uint64_t high) {
  if (low >= high) fail("cannot sample empty range");
  const std::uint64_t range = high - low;
  const std::uint64_t zone = (range << std::countl_zero(range)) - 1;
  for (;;) {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(g.draw_u64()) * static_cast<unsigned __int128>(range);
    const std::uint64_t lo = static_cast<std::uint64_t>(product);
    if (lo <= zone) return low + static_cast<std::uint64_t>(product >> 64);
  }
}

// A uniform range over signed 32-bit values, prepared once: range counts the values, zone is
// the exact acceptance limit 2^32 - 1 - ((2^32 - range) mod range).
struct UniformIntRange {
  std::int32_t low;
  std::uint32_t range;
  std::uint32_t zone;
};

inline UniformIntRange uniform_int_range(std::int32_t low, std::int32_t high) {
  if (low >= high) fail("uniform range constructed with low >= high");
  const std::uint32_t range = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
  const std::uint32_t reject = (0u - range) % range;
  return UniformIntRange{low, range, 0xFFFFFFFFu - reject};
}

// One value of a prepared range: a draw_u32 times the range, accepted when the product's low
// half is at most the zone; the value is low plus the high half (32-bit wrapping).
template <typename G> inline std::int32_t sample_uniform_int(const UniformIntRange& r, G& g) {
  for (;;) {
    const std::uint64_t product = static_cast<std::uint64_t>(g.draw_u32()) * r.range;
    if (static_cast<std::uint32_t>(product) <= r.zone) {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(r.low) +
                                       static_cast<std::uint32_t>(product >> 32));
    }
  }
}

} // namespace kel::random
