/*
 * Refills the keystream buffer: from counter 8 it makes blocks 8 to 11, leaving 12.
 */
#include "kel-challenges/src/random/chacha12.h"

namespace kel::random {

void ChaCha12Generator::refill() {
  for (std::uint32_t j = 0; j < kBlocksPerRefill; ++j) {
    chacha_block<12>(key, counter + j, stream, buffer + 16 * j);
  }
  counter += kBlocksPerRefill;
}

} // namespace kel::random
