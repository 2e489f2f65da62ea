// getrandom as the modules a program loads see it: a fixed stream of bytes. A module keys its
// hashed containers from the system's random source; a program that links this file stands in
// for that source (a module resolves getrandom from the executable first), so that every module
// it loads takes the same keys in every process, and a search runs the same blocks and charges
// the same fuel. The profile's trainer links it, and the tests that compare builds of a module.
#include <cstddef>
#include <sys/types.h>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<unsigned char>(0x5a ^ (i * 37));
  return static_cast<ssize_t>(length);
}
