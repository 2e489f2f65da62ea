// The search's settings, read from the hyperparameter map:
//
//   cb         number above 0: replaces the constant of the published row (distribution.h)
//   eps        number above 0: replaces the polynomial form's offset (the exponential form has
//              none and ignores it)
//   max_flips  whole number from 1: the flips of one try; a try that has not succeeded by then
//              gives way to a new one from a freshly drawn assignment. Without it a single try
//              runs until it succeeds.
//
// Every key is optional; any other key, and a value of another type or out of range, is refused
// with a message that names the key and what it held.
#pragma once

#include "kel-algorithms/src/satisfiability/breakweight/distribution.h"
#include "kel-core/include/kel/core/text.h"

#include <cstdint>

namespace kel::json {
class Object;
}

namespace kel::breakweight {

inline constexpr std::uint64_t kUnlimitedFlips = UINT64_MAX;

struct Settings {
  bool has_cb = false;
  double cb = 0;
  bool has_eps = false;
  double eps = 0;
  std::uint64_t max_flips = kUnlimitedFlips;
};

// Reads `map` (nullptr when no text was given: the defaults) into `settings`. False, with
// `message` set to one line, on the first key that is refused, in key order.
bool read_settings(const json::Object* map, Settings& settings, Text& message);

// The distribution of a search whose longest clause has `longest` literals: the published row
// with the constants that `settings` replaces.
Distribution chosen_distribution(const Settings& settings, std::uint64_t longest);

} // namespace kel::breakweight
