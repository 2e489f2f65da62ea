// Xoshiro256PlusPlusGenerator: four 64-bit state words, one output per step. draw_u32 is the
// high half of one 64-bit output.
#pragma once

#include "kel-core/include/kel/core/bytes.h"

#include <cstdint>

namespace kel::random {

struct Xoshiro256ppGenerator {
  std::uint64_t s[4];

  std::uint64_t draw_u64() {
    const std::uint64_t result = rotl64(s[0] + s[3], 23) + s[0];
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl64(s[3], 45);
    return result;
  }

  std::uint32_t draw_u32() { return static_cast<std::uint32_t>(draw_u64() >> 32); }

private:
  static constexpr std::uint64_t rotl64(std::uint64_t v, int n) {
    return (v << n) | (v >> (64 - n));
  }
};

// The state from a 64-bit value by four SplitMix64 steps.
inline Xoshiro256ppGenerator xoshiro_from_u64(std::uint64_t x) {
  Xoshiro256ppGenerator g;
  for (std::uint64_t& word : g.s) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = z ^ (z >> 31);
  }
  return g;
}

// State word j is seed bytes 8j..8j+7, little-endian. The all-zero state would never leave
// zero, so an all-zero seed gives xoshiro_from_u64(0) instead.
inline Xoshiro256ppGenerator xoshiro_from_seed(const std::uint8_t (&seed)[32]) {
  Xoshiro256ppGenerator g;
  std::uint64_t any = 0;
  for (int j = 0; j < 4; ++j) {
    const std::uint64_t word = load_le64(seed + 8 * j);
    g.s[j] = word;
    any |= word;
  }
  if (any == 0) return xoshiro_from_u64(0);
  return g;
}

} // namespace kel::random
