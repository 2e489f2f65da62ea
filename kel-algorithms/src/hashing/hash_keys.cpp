/*
 * Keeps one key cell per thread and computes SipHash-1-3 values of clauses and indices.
 * take_hash_keys fills the cell on first use unless set_hash_keys has already done so; the hash
 * functions get their keys as arguments and never touch the cell.
 */
#include "kel-algorithms/src/hashing/hash_keys.h"

#include "kel-algorithms/src/hashing/siphash.h"
#include "kel-core/include/kel/core/bytes.h"
#include "kel-core/include/kel/core/failure.h"

#include <cerrno>
#include <sys/random.h>

namespace kel::hashing {
namespace {

// The thread's key cell: plain data, zero until first use, no constructor.
struct KeyCell {
  std::uint64_t k0;
  std::uint64_t k1;
  std::uint64_t ready;
};
__thread KeyCell key_cell __attribute__((tls_model("initial-exec")));

void key_this_thread() {
  std::uint8_t bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // GRND_NONBLOCK makes the call fail, and so end in fail below, rather than wait for a source
    // that is not yet seeded. An interrupted call is repeated, and a short read continues at got.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, GRND_NONBLOCK);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("the system's random source gave no bytes for the hash keys");
    }
    got += static_cast<std::size_t>(n);
  }
  key_cell.k0 = load_le64(bytes);
  key_cell.k1 = load_le64(bytes + 8);
  key_cell.ready = 1;
}

} // namespace

HashKeys take_hash_keys() {
  if (!key_cell.ready) key_this_thread();
  const HashKeys keys{key_cell.k0, key_cell.k1};
  key_cell.k0 += 1;
  return keys;
}

void set_hash_keys(const HashKeys& keys) {
  key_cell.k0 = keys.k0;
  key_cell.k1 = keys.k1;
  key_cell.ready = 1;
}

std::uint64_t hash_clause(const HashKeys& keys, const std::int32_t* literals, std::size_t n) {
  SipHasher13 h(keys.k0, keys.k1);
  h.write_u64(n);
  std::size_t i = 0;
  for (; i + 1 < n; i += 2) {
    // The inner casts prevent sign extension, which would let a negative first literal overwrite
    // the upper half: 1 and -2 pack to 0xFFFFFFFE00000001. encode_clause feeds its hasher the same
    // sequence, so the two must change together.
    h.write_u64(static_cast<std::uint32_t>(literals[i]) |
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(literals[i + 1])) << 32));
  }
  if (i < n) h.write_u32(static_cast<std::uint32_t>(literals[i]));
  return h.finish();
}

std::uint64_t hash_index(const HashKeys& keys, std::uint64_t index) {
  SipHasher13 h(keys.k0, keys.k1);
  h.write_u64(index);
  return h.finish();
}

SeededHashKeys seeded_hasher(const std::uint8_t (&seed)[32]) {
  std::uint64_t k[4];
  for (int i = 0; i < 4; ++i) {
    std::uint64_t v = 0;
    for (int j = 0; j < 8; ++j)
      v = (v << 8) | seed[8 * i + j];
    k[i] = v;
  }
  return SeededHashKeys{k[0] ^ 0x452821E638D01377ull, k[1] ^ 0xBE5466CF34E90C6Cull,
                        k[2] ^ 0xC0AC29B7C97C50DDull, k[3] ^ 0x3F84D5B5B5470917ull};
}

} // namespace kel::hashing
