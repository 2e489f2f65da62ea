// A time limit as kel writes it, in seconds with at most three decimals and no trailing zeros:
// the form --timeout reads (seconds_option in options.h), written back in rows, summaries and
// messages.
#pragma once

#include <cstdint>
#include <string>

namespace kel::host {

// 60000 -> "60", 250 -> "0.25".
std::string seconds_text(std::int64_t milliseconds);

} // namespace kel::host
