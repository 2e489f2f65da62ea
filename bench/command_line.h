// What the benchmarks' command lines share: reading a count and the output format, and the
// track of the generation benchmarks, the one their targets are set for.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace kel::bench {

// A whole decimal number and nothing else (no sign, no space, no suffix).
inline bool parse_count(const char* text, std::uint64_t& out) {
  if (text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return *end == '\0';
}

// The generation benchmarks' default track; their targets apply there alone.
inline constexpr std::uint64_t kTargetVariables = 1000000;
inline constexpr std::uint64_t kTargetRatio = 4267;

// "text" or "json"; `json` tells which.
inline bool parse_format(const char* text, bool& json) {
  const std::string_view format = text;
  json = format == "json";
  return json || format == "text";
}

} // namespace kel::bench
