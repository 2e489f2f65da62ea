#include "kel-algorithms/src/satisfiability/velunder/mod.h"

#include <cstdio>

namespace kel::velunder {

void help() {
  // The line ends with a line feed, so it goes out at once on a line-buffered stream; flush
  // anyway for a redirected one.
  std::fputs("No help information available.\n", stdout);
  std::fflush(stdout);
}

} // namespace kel::velunder
