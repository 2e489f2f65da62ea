// Varints and zigzag codes: the byte forms that the solver's compact clause stores share.
//
// A varint writes an unsigned value 7 bits a byte, low bits first, the top bit of a byte marking
// that more follow. Zigzag maps signed differences (taken modulo 2^32 or 2^64) to small unsigned
// codes: 0, -1, 1, -2, ... to 0, 1, 2, 3, ...
#pragma once

#include <cstddef>
#include <cstdint>

namespace kel::varint {

inline constexpr std::size_t kMaxVarint32 = 5;
inline constexpr std::size_t kMaxVarint64 = 10;

inline void put_varint(std::uint8_t*& to, std::uint64_t code) {
  while (code >= 0x80) {
    *to++ = static_cast<std::uint8_t>(code | 0x80);
    code >>= 7;
  }
  *to++ = static_cast<std::uint8_t>(code);
}

inline std::uint64_t get_varint(const std::uint8_t*& from) {
  std::uint64_t code = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t b = *from++;
    code |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return code;
  }
}

inline std::uint32_t get_varint32(const std::uint8_t*& from) {
  std::uint8_t b = *from++;
  if (b < 0x80) return b; // the usual case in keyframes
  std::uint32_t code = b & 0x7F;
  for (unsigned shift = 7;; shift += 7) {
    b = *from++;
    code |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if (b < 0x80) return code;
  }
}

inline std::uint32_t zigzag32(std::uint32_t v) {
  return (v << 1) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 31);
}
inline std::uint32_t unzigzag32(std::uint32_t code) {
  return (code >> 1) ^ (0u - (code & 1));
}
inline std::uint64_t zigzag64(std::uint64_t v) {
  return (v << 1) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(v) >> 63);
}
inline std::uint64_t unzigzag64(std::uint64_t code) {
  return (code >> 1) ^ (0ull - (code & 1));
}

} // namespace kel::varint
