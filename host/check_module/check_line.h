// One line of kel check-module: a check's outcome and what it saw, and the helpers that word it.
#pragma once

#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <string>
#include <utility>
#include <vector>

namespace kel::host::check {

enum class Outcome { ok, fail, skipped, varies };

struct Line {
  Outcome outcome;
  std::string detail;
};

inline Line ok(std::string detail) {
  return {Outcome::ok, std::move(detail)};
}
inline Line fail(std::string detail) {
  return {Outcome::fail, std::move(detail)};
}
inline Line skipped(std::string detail) {
  return {Outcome::skipped, std::move(detail)};
}

// A text the module gave or was given, quoted, control bytes escaped, at most 60 bytes of it.
inline std::string shown(const std::string& text) {
  return "'" + satisfiability::forms::printable(text, 60) + "'";
}

// "a, b and 3 more".
inline std::string joined(const std::vector<std::string>& items, std::size_t most = 12) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < most; ++i)
    out += (i == 0 ? "" : ", ") + items[i];
  if (items.size() > most) out += " and " + std::to_string(items.size() - most) + " more";
  return out;
}

} // namespace kel::host::check
