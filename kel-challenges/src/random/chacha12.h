// ChaCha12Generator: the ChaCha stream cipher's keystream with 12 rounds, read as a sequence of
// 32-bit words. The state matrix carries a 64-bit block counter (words 12, 13) and a 64-bit
// stream number (words 14, 15, always 0 here). Four consecutive blocks are made at once into a
// 64-word buffer, lazily: the draw that finds the buffer used up refills it.
//
// draw_u32 takes the next keystream word; draw_u64 takes the next two, the earlier one as the
// low half, also when the pair straddles the end of the buffer.
#pragma once

#include <cstdint>

namespace kel::random {

namespace chacha_detail {

inline constexpr std::uint32_t kConstants[4] = {0x61707865u, 0x3320646Eu, 0x79622D32u, 0x6B206574u};

constexpr std::uint32_t rotl32(std::uint32_t v, int n) {
  return (v << n) | (v >> (32 - n));
}

#define KEL_CHACHA_QUARTER(a, b, c, d)                                                             \
  do {                                                                                             \
    a += b;                                                                                        \
    d = rotl32(d ^ a, 16);                                                                         \
    c += d;                                                                                        \
    b = rotl32(b ^ c, 12);                                                                         \
    a += b;                                                                                        \
    d = rotl32(d ^ a, 8);                                                                          \
    c += d;                                                                                        \
    b = rotl32(b ^ c, 7);                                                                          \
  } while (0)

} // namespace chacha_detail

// One ChaCha block of `Rounds` rounds (an even number: Rounds / 2 double rounds of a column
// round then a diagonal round), input words added back at the end. The sixteen state words
// live in locals so that the rounds run in registers. Always inlined: in the metered module
// every function return commits the pending charges, and inlined into the refill the four
// blocks share its one commit.
template <int Rounds>
[[gnu::always_inline]] inline void chacha_block(const std::uint32_t (&key)[8],
                                                std::uint64_t counter, std::uint64_t stream,
                                                std::uint32_t* out) {
  static_assert(Rounds > 0 && Rounds % 2 == 0, "ChaCha runs whole double rounds");
  using chacha_detail::rotl32;
  const std::uint32_t in[16] = {chacha_detail::kConstants[0],
                                chacha_detail::kConstants[1],
                                chacha_detail::kConstants[2],
                                chacha_detail::kConstants[3],
                                key[0],
                                key[1],
                                key[2],
                                key[3],
                                key[4],
                                key[5],
                                key[6],
                                key[7],
                                static_cast<std::uint32_t>(counter),
                                static_cast<std::uint32_t>(counter >> 32),
                                static_cast<std::uint32_t>(stream),
                                static_cast<std::uint32_t>(stream >> 32)};
  std::uint32_t x0 = in[0], x1 = in[1], x2 = in[2], x3 = in[3];
  std::uint32_t x4 = in[4], x5 = in[5], x6 = in[6], x7 = in[7];
  std::uint32_t x8 = in[8], x9 = in[9], x10 = in[10], x11 = in[11];
  std::uint32_t x12 = in[12], x13 = in[13], x14 = in[14], x15 = in[15];
#pragma clang loop unroll(full)
  for (int i = 0; i < Rounds / 2; ++i) {
    KEL_CHACHA_QUARTER(x0, x4, x8, x12);
    KEL_CHACHA_QUARTER(x1, x5, x9, x13);
    KEL_CHACHA_QUARTER(x2, x6, x10, x14);
    KEL_CHACHA_QUARTER(x3, x7, x11, x15);
    KEL_CHACHA_QUARTER(x0, x5, x10, x15);
    KEL_CHACHA_QUARTER(x1, x6, x11, x12);
    KEL_CHACHA_QUARTER(x2, x7, x8, x13);
    KEL_CHACHA_QUARTER(x3, x4, x9, x14);
  }
  out[0] = x0 + in[0];
  out[1] = x1 + in[1];
  out[2] = x2 + in[2];
  out[3] = x3 + in[3];
  out[4] = x4 + in[4];
  out[5] = x5 + in[5];
  out[6] = x6 + in[6];
  out[7] = x7 + in[7];
  out[8] = x8 + in[8];
  out[9] = x9 + in[9];
  out[10] = x10 + in[10];
  out[11] = x11 + in[11];
  out[12] = x12 + in[12];
  out[13] = x13 + in[13];
  out[14] = x14 + in[14];
  out[15] = x15 + in[15];
}

#undef KEL_CHACHA_QUARTER

struct ChaCha12Generator {
  static constexpr std::uint32_t kBufferWords = 64;
  static constexpr std::uint32_t kBlocksPerRefill = 4;

  std::uint32_t key[8];
  std::uint64_t counter; // the block counter of the next refill's first block
  std::uint64_t stream;
  std::uint32_t buffer[kBufferWords];
  std::uint32_t index; // next unread buffer word; kBufferWords when the buffer is used up

  // The refill is rare (once per 64 words): saying so lets the metering charge its branch
  // where the draws do not pass every time.
  std::uint32_t draw_u32() {
    if (__builtin_expect(index >= kBufferWords, 0)) {
      refill();
      index = 0;
    }
    return buffer[index++];
  }

  std::uint64_t draw_u64() {
    const std::uint32_t i = index;
    if (__builtin_expect(i < kBufferWords - 1, 1)) {
      index = i + 2;
      return buffer[i] | (static_cast<std::uint64_t>(buffer[i + 1]) << 32);
    }
    if (i >= kBufferWords) {
      refill();
      index = 2;
      return buffer[0] | (static_cast<std::uint64_t>(buffer[1]) << 32);
    }
    const std::uint32_t low = buffer[kBufferWords - 1];
    refill();
    index = 1;
    return low | (static_cast<std::uint64_t>(buffer[0]) << 32);
  }

  // Blocks counter .. counter + 3 into the buffer; counter advances by 4 (wrapping). Out of
  // line, so that the draws stay small.
  void refill();
};

inline ChaCha12Generator chacha12_from_seed(const std::uint8_t (&seed)[32]) {
  ChaCha12Generator g;
  for (int i = 0; i < 8; ++i) {
    g.key[i] = static_cast<std::uint32_t>(seed[4 * i]) |
               (static_cast<std::uint32_t>(seed[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(seed[4 * i + 2]) << 16) |
               (static_cast<std::uint32_t>(seed[4 * i + 3]) << 24);
  }
  g.counter = 0;
  g.stream = 0;
  for (std::uint32_t& w : g.buffer)
    w = 0;
  g.index = ChaCha12Generator::kBufferWords;
  return g;
}

// 32 bytes from a 64-bit value by eight PCG32 (XSH-RR) steps; each output word is taken from
// the already advanced state and stored little-endian.
inline void expand_seed_pcg32(std::uint64_t x, std::uint8_t (&out)[32]) {
  constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
  constexpr std::uint64_t kIncrement = 11634580027462260723ull;
  std::uint64_t state = x;
  for (int i = 0; i < 8; ++i) {
    state = state * kMultiplier + kIncrement;
    const std::uint32_t xorshifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
    const unsigned rot = static_cast<unsigned>(state >> 59);
    const std::uint32_t word = (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    out[4 * i] = static_cast<std::uint8_t>(word);
    out[4 * i + 1] = static_cast<std::uint8_t>(word >> 8);
    out[4 * i + 2] = static_cast<std::uint8_t>(word >> 16);
    out[4 * i + 3] = static_cast<std::uint8_t>(word >> 24);
  }
}

inline ChaCha12Generator chacha12_from_u64(std::uint64_t x) {
  std::uint8_t seed[32];
  expand_seed_pcg32(x, seed);
  return chacha12_from_seed(seed);
}

} // namespace kel::random
