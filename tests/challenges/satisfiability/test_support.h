// Small helpers shared by the challenge tests.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace kel::test {

// A seed whose byte i is first + step * i (mod 256).
inline satisfiability::Seed seed_of(std::uint8_t first, std::uint8_t step) {
  satisfiability::Seed s;
  for (int i = 0; i < 32; ++i)
    s.bytes[i] = static_cast<std::uint8_t>(first + step * i);
  return s;
}

// Everything written to f so far, read back from its start.
inline std::string read_all(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char chunk[1 << 16];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    out.append(chunk, n);
  return out;
}

} // namespace kel::test
