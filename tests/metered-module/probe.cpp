// A tiny library metered by the pass, with the runtime's counters and commit: functions whose
// charges the metering tests can reason about one commit at a time.
#include "kel-binary/include/kel/host.h"

#include <cstdint>

#define PROBE extern "C" KEL_EXPORT

namespace {

// Kept out of line so that its return commits on its own.
__attribute__((noinline)) std::uint64_t step(std::uint64_t x) {
  x ^= x << 13;
  x ^= x >> 7;
  return x ^ (x << 17);
}

struct Thrown {
  std::uint64_t value;
};

__attribute__((noinline)) std::uint64_t throw_if(std::uint64_t x) {
  if ((x & 1) != 0) throw Thrown{step(x)};
  return x + 1;
}

std::uint64_t cleanups = 0;

// Its cleanup, inlined into the landing pad, calls nothing: the pad charges and resumes.
struct CountCleanup {
  ~CountCleanup() { cleanups += 3; }
};

__attribute__((noinline)) std::uint64_t guarded(std::uint64_t x) {
  CountCleanup counted;
  return throw_if(x) * 5;
}

} // namespace

// One block that holds only its return: no charge, no constant.
PROBE std::uint64_t probe_constant(std::uint64_t) {
  return 7;
}

// One charged block, one commit.
PROBE std::uint64_t probe_leaf(std::uint64_t x) {
  return (x * 0x9e3779b97f4a7c15ULL) ^ (x >> 3);
}

// A loop that calls nothing: charged on every pass, committed once.
PROBE std::uint64_t probe_loop(std::uint64_t n) {
  std::uint64_t x = 88172645463325252ULL;
  for (std::uint64_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

// A loop around calls: a commit at every callee's return, and branches on the data.
PROBE std::uint64_t probe_calls(std::uint64_t n) {
  std::uint64_t x = n | 1;
  for (std::uint64_t i = 0; i < n; ++i)
    x = (x & 4) != 0 ? step(x) : step(x + i) * 3;
  return x;
}

// Unwinding: the charges on the way to the throw stay pending until the next normal return.
PROBE std::uint64_t probe_catch(std::uint64_t n) {
  std::uint64_t caught = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    try {
      caught += guarded(i);
    } catch (const Thrown& t) {
      caught ^= t.value;
    }
  }
  return caught + cleanups;
}

// Early exits, an arm that calls and an arm that does not: the register form moves figures
// along the edges, so the commits inside the loop and at the return still see the sums.
PROBE std::uint64_t probe_exits(std::uint64_t n) {
  std::uint64_t x = (n * 0x9e3779b97f4a7c15ULL) | 1, found = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    std::uint64_t hits = 0;
    for (std::uint64_t j = 0; j < (x & 31); ++j)
      if (((x >> j) & 3) == 1 && ++hits > 2) break;
    if (hits == 0)
      x = step(x);
    else if (hits > 2)
      found += i;
    x ^= x << 13;
    x ^= x >> 7;
  }
  return x + found;
}

// A loop of many branches, each arm a charge point of its own (dozens of counters in one
// function), and a walk over a local array whose passes can be counted by its pointer, with an
// exit from the middle. The arms store, so that they stay branches.
PROBE std::uint64_t probe_branches(std::uint64_t n) {
  std::uint64_t x = n * 0x2545f4914f6cdd1dULL + 1, table[40];
  for (std::uint64_t k = 0; k < 40; ++k)
    table[k] = (x >> (k % 60)) * (k + 3);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Unrolled: forty branches of their own.
#pragma clang loop unroll(full)
    for (std::uint64_t k = 0; k < 40; ++k) {
      if ((x >> k) & 1)
        table[k] += x >> (k + 1);
      else
        x += (k + 1) * 0x9e3779b97f4a7c15ULL;
    }
    for (const std::uint64_t* p = table; p != table + 1 + (i + x) % 40; ++p) {
      if (*p % 7 == (x & 7)) break;
      x ^= *p >> 3;
    }
  }
  return x + table[(x >> 7) % 40];
}
