// Words from bytes and back. Every conversion of this kind in kel is little-endian (seeds,
// hash keys, the boundary's records); the one exception, seeded_hasher's big-endian seed words,
// spells its own loop.
#pragma once

#include <cstdint>

namespace kel {

// The 64-bit word whose little-endian bytes are bytes[0..7].
constexpr std::uint64_t load_le64(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i)
    word = (word << 8) | bytes[i];
  return word;
}

// Writes `word` into bytes[0..7], little-endian.
constexpr void store_le64(std::uint64_t word, std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

} // namespace kel
