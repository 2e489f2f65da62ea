/*
 * Splits milliseconds into whole seconds and a three-digit fraction, then strips trailing zeros:
 * 1050 gives "1.050", then "1.05".
 */
#include "host/seconds_text.h"

#include <cstdio>

namespace kel::host {

std::string seconds_text(std::int64_t milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  if (std::int64_t fraction = milliseconds % 1000; fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03lld", static_cast<long long>(fraction));
    text += digits;
    // The fraction is nonzero, so this stops before the point.
    while (text.back() == '0')
      text.pop_back();
  }
  return text;
}

} // namespace kel::host
