// The keys of the solver's hash containers, and the hashes of a clause and of an index.
//
// Every container takes its own HashKeys once, when it is made, from the calling thread's key
// cell (take_hash_keys). The cell is keyed from 16 bytes of the operating system's random
// source on the thread's first use, so the containers' layout (and the work of finding a key in
// them, so the fuel of a search) differs from process to process; what the search does does
// not, since nothing it decides depends on a container's order.
//
// The solver's one container, the learned-clause set, takes its keys here but hashes a clause as
// the sum of its literals' keyed hashes (LearnedClauses::literal_hash), which it keeps up to
// date literal by literal; hash_clause and hash_index are the whole-key hashes of a clause and
// of an index under the same keys, for any other container.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstddef>
#include <cstdint>

namespace kel::hashing {

struct HashKeys {
  std::uint64_t k0;
  std::uint64_t k1;
};

// The calling thread's current keys; the cell's k0 then advances by 1 (wrapping), so containers
// made one after the other get (k0, k1), (k0 + 1, k1), ... A random source that cannot deliver
// is a failure (kel::fail).
HashKeys take_hash_keys();

// Puts `keys` into the calling thread's cell, so that the next take_hash_keys returns them. The
// solver never calls it; benchmarks do, to repeat a search's fuel and signature through its
// restarts exactly.
void set_hash_keys(const HashKeys& keys);

// SipHash-1-3 of a clause: its literal count as 8 little-endian bytes, then each literal as 4.
std::uint64_t hash_clause(const HashKeys& keys, const std::int32_t* literals, std::size_t n);
inline std::uint64_t hash_clause(const HashKeys& keys, const satisfiability::Clause& clause) {
  return hash_clause(keys, clause.data(), clause.size());
}

// SipHash-1-3 of an index as 8 little-endian bytes.
std::uint64_t hash_index(const HashKeys& keys, std::uint64_t index);

struct SeededHashKeys {
  std::uint64_t k0, k1, k2, k3;
};

// Four keys from a 32-byte seed: word i is seed bytes 8i..8i+7 read big-endian, XORed with the
// fifth to eighth 64-bit words of the hexadecimal fraction of pi.
SeededHashKeys seeded_hasher(const std::uint8_t (&seed)[32]);

} // namespace kel::hashing
