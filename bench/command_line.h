// What the benchmarks' command lines share: reading a count, a list of counts and the output
// format, the path a benchmark runs itself again by (under callgrind, or in a fresh process),
// the median they quote, and the track of the generation benchmarks, the one their targets are
// set for.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel::bench {

// A whole decimal number that fits 64 bits and nothing else (no sign, no space, no suffix).
inline bool parse_decimal(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && stop == end;
}

// Comma-separated decimal numbers, at least one, each whole.
inline bool parse_list(std::string_view text, std::vector<std::uint64_t>& values) {
  values.clear();
  for (;;) {
    const std::size_t comma = text.find(',');
    std::uint64_t value = 0;
    if (!parse_decimal(text.substr(0, comma), value)) return false;
    values.push_back(value);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// The same, each number above zero (sizes, step and flip counts).
inline bool parse_positive_list(std::string_view text, std::vector<std::uint64_t>& values) {
  return parse_list(text, values) && std::find(values.begin(), values.end(), 0u) == values.end();
}

// This program's own file, to run it again with other arguments.
inline std::string self_path() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The upper median: the middle value of an odd count, the higher of the two middle ones of an
// even count.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
