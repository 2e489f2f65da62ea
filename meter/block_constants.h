// The build-time constants of metering: every metered block's signature constant, and the start
// value of __runtime_signature, come from one 64-bit mix of a name and a position. The pass and
// the runtime both include this header, so the start value and the block constants are fixed
// the same way in every build.
#pragma once

#include <cstdint>
#include <string_view>

namespace kel::meter {

// FNV-1a over the bytes of `name`.
constexpr std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The splitmix64 finaliser: every input bit reaches every output bit.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The signature constant of block number `position` (0 is the entry block) of the function
// named `function` (its symbol name). Never zero, so that every metered block leaves a trace.
constexpr std::uint64_t block_constant(std::string_view function, std::uint64_t position) {
  std::uint64_t c = mix64(name_hash(function) ^ mix64(position));
  return c != 0 ? c : 0x6b656c6d65746572ULL;
}

// The value __runtime_signature holds when the module is loaded.
inline constexpr std::uint64_t initial_runtime_signature = block_constant("__runtime_signature", 0);

} // namespace kel::meter
