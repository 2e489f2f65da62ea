/*
 * Builds both challenges from a seed that is zero but for two bytes, so the first byte and the
 * track alone decide which instance the generator makes.
 */
#include "host/check_module/challenges.h"

namespace kel::host::check {
namespace {

satisfiability::Challenge generated(std::uint8_t first_byte, satisfiability::Track track) {
  satisfiability::Seed seed{};
  seed.bytes[0] = first_byte;
  seed.bytes[5] = 0x42;
  return satisfiability::Challenge::generate_instance(seed, track);
}

} // namespace

satisfiability::Challenge early_challenge() {
  return generated(3, {60, 3000});
}

satisfiability::Challenge restart_challenge() {
  return generated(5, {100, 4200});
}

} // namespace kel::host::check
