// Shared checks of the text-form fuzz targets: a refused input must give an error message, an
// accepted one a value that survives writing and reading back.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace kel::fuzz {

[[noreturn]] inline void finding(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s fuzz: %s\n", target, what.c_str());
  std::abort();
}

inline void check_error(const char* target, const std::string& error) {
  if (error.empty()) finding(target, "refused without an error message");
  if (error.find('\n') != std::string::npos) finding(target, "an error of more than one line");
}

inline bool same_clauses(const satisfiability::Challenge& a, const satisfiability::Challenge& b) {
  if (a.clauses.size() != b.clauses.size()) return false;
  for (std::size_t i = 0; i < a.clauses.size(); ++i) {
    const auto& x = a.clauses[i];
    const auto& y = b.clauses[i];
    if (x.size() != y.size()) return false;
    if (x.size() != 0 && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) != 0)
      return false;
  }
  return true;
}

inline bool same_challenge(const satisfiability::Challenge& a, const satisfiability::Challenge& b) {
  return a.num_variables == b.num_variables &&
         std::memcmp(a.seed.bytes, b.seed.bytes, sizeof a.seed.bytes) == 0 && same_clauses(a, b);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

} // namespace kel::fuzz
