// The generators against published keystreams and reference outputs, and the ChaCha12
// buffer's behaviour at its ends.
#include "kel-challenges/src/random/chacha12.h"
#include "kel-challenges/src/random/xoshiro256pp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace kel::random {
namespace {

using Block = std::array<std::uint32_t, 16>;

// Writes each word low byte first, the order in which ChaCha serialises its keystream: 0x04030201
// becomes "01020304". Printing the words as plain hex numbers would not match the published
// vectors.
std::string hex_of_block(const Block& words) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint32_t w : words) {
    for (int b = 0; b < 4; ++b) {
      const unsigned byte = (w >> (8 * b)) & 0xFF;
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
  return out;
}

// Computes one block straight from the block function, without the generator's buffer, so the
// generator tests have an independent source for the words they expect.
template <int Rounds> Block block(const std::uint32_t (&key)[8], std::uint64_t counter) {
  Block out;
  chacha_block<Rounds>(key, counter, 0, out.data());
  return out;
}

constexpr std::uint32_t kZeroKey[8] = {};

// RFC 7539, appendix A.1, test vector #1: all-zero key and nonce, block counter 0. With a zero
// nonce the 96-bit-nonce layout and the 64-bit-counter layout agree.
TEST(ChaChaBlock, Rfc7539ZeroKeyVectorWithTwentyRounds) {
  EXPECT_EQ(hex_of_block(block<20>(kZeroKey, 0)),
            "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
            "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586");
}

// draft-strombergson-chacha-test-vectors, TC1 (256-bit all-zero key, all-zero IV), 12 rounds:
// the first keystream block and the first 48 bytes of the second.
TEST(ChaChaBlock, ZeroKeyVectorWithTwelveRounds) {
  EXPECT_EQ(hex_of_block(block<12>(kZeroKey, 0)),
            "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
            "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be");
  EXPECT_EQ(hex_of_block(block<12>(kZeroKey, 1)).substr(0, 96),
            "0bd58841203e74fe86fc71338ce0173dc628ebb719bdcbcc151585214cc089b4"
            "42258dcda14cf111c602b8971b8cc843");
}

TEST(ChaCha12Generator, DrawsReadTheKeystreamOfTheSeedAsKey) {
  std::uint8_t seed[32] = {};
  ChaCha12Generator g = chacha12_from_seed(seed);
  const Block b0 = block<12>(kZeroKey, 0);
  const Block b1 = block<12>(kZeroKey, 1);
  // The word drawn first is the low half of a 64-bit draw.
  EXPECT_EQ(g.draw_u64(), b0[0] | (std::uint64_t{b0[1]} << 32));
  EXPECT_EQ(g.draw_u32(), b0[2]);
  // Words 0 to 2 are used by now. The loop takes words 3 to 15, which leaves word 16, the first of
  // block 1, for the next draw.
  for (int i = 3; i < 16; ++i)
    g.draw_u32();
  EXPECT_EQ(g.draw_u32(), b1[0]) << "block 1 follows block 0 in the same buffer";
}

TEST(ChaCha12Generator, SeedBytesBecomeLittleEndianKeyWords) {
  std::uint8_t seed[32];
  for (int i = 0; i < 32; ++i)
    seed[i] = static_cast<std::uint8_t>(i + 1);
  ChaCha12Generator g = chacha12_from_seed(seed);
  // Bytes 1, 2, 3, 4 read as 0x04030201, and the last four, 29 to 32, as 0x201F1E1D. Since all the
  // bytes differ, a swap within or between the checked words would show.
  EXPECT_EQ(g.key[0], 0x04030201u);
  EXPECT_EQ(g.key[7], 0x201F1E1Du);
  const Block b0 = block<12>(g.key, 0);
  EXPECT_EQ(g.draw_u32(), b0[0]);
}

// Word w of the keystream for a key: block w / 16, word w % 16.
std::uint32_t keystream_word(const std::uint32_t (&key)[8], std::uint64_t w) {
  // Word 63 is word 15 of block 3, and word 64 is word 0 of block 4. Each call computes a whole
  // block, which is slow but keeps no state between calls.
  return block<12>(key, w / 16)[w % 16];
}

TEST(ChaCha12Generator, U64DrawStraddlingTheBufferEndTakesWords63And64) {
  std::uint8_t seed[32];
  for (int i = 0; i < 32; ++i)
    seed[i] = static_cast<std::uint8_t>(7 * i + 3);
  ChaCha12Generator g = chacha12_from_seed(seed);
  // The buffer holds 64 words, so 63 single draws leave just word 63. The next 64-bit draw takes
  // it as the low half, refills, and takes word 64 as the high half. Dropping the leftover word
  // and starting at 64 would shift every later draw.
  for (int i = 0; i < 63; ++i)
    ASSERT_EQ(g.draw_u32(), keystream_word(g.key, i));
  EXPECT_EQ(g.draw_u64(),
            keystream_word(g.key, 63) | (std::uint64_t{keystream_word(g.key, 64)} << 32));
  EXPECT_EQ(g.draw_u32(), keystream_word(g.key, 65));
  // The counter gives the next block to compute, not the word position, so it moves by 4 at each
  // refill.
  EXPECT_EQ(g.counter, 8u) << "two refills of four blocks";
}

TEST(ChaCha12Generator, U64DrawOnAUsedUpBufferRefillsFirst) {
  std::uint8_t seed[32] = {9};
  ChaCha12Generator g = chacha12_from_seed(seed);
  // Uses the buffer up exactly. The refill waits for the next draw, so the counter still stands at
  // 4 after the loop, and the 64-bit draw then takes both halves from the new buffer.
  for (int i = 0; i < 64; ++i)
    g.draw_u32();
  EXPECT_EQ(g.counter, 4u) << "the 64th word is read without a refill";
  EXPECT_EQ(g.draw_u64(),
            keystream_word(g.key, 64) | (std::uint64_t{keystream_word(g.key, 65)} << 32));
  EXPECT_EQ(g.draw_u32(), keystream_word(g.key, 66));
}

TEST(ChaCha12Generator, SeedingDoesNotDrawAndCopiesKeepTheirPosition) {
  std::uint8_t seed[32] = {1, 2, 3};
  ChaCha12Generator g = chacha12_from_seed(seed);
  EXPECT_EQ(g.counter, 0u);
  // An index equal to the buffer's 64 words means that nothing is left to read, so the first draw
  // refills from block 0.
  EXPECT_EQ(g.index, 64u);
  // One single draw makes the position odd. The 64-bit draws below then take words 1 and 2, 3 and
  // 4, and so on, and straddle the buffer end at words 63 and 64. Their 200 words cross three
  // refills, so the copy has to carry the key, the counter, the index and the buffered words.
  g.draw_u32();
  ChaCha12Generator copy = g;
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(g.draw_u64(), copy.draw_u64());
}

// Expected bytes from the PCG32 XSH-RR definition evaluated independently in Python:
//   M=(1<<64)-1; s=x; for 8 steps: s=(s*6364136223846793005+11634580027462260723)&M;
//   t=(((s>>18)^s)>>27)&0xffffffff; r=s>>59; w=((t>>r)|(t<<((32-r)&31)))&0xffffffff;
//   emit w little-endian.
TEST(ExpandSeedPcg32, MatchesTheReferenceStep) {
  struct Case {
    std::uint64_t x;
    const char* hex;
  };
  // With x = 0 the first step leaves the bare increment as the state, so the first four bytes
  // depend on that constant and the output permutation alone. The large x makes the multiplication
  // wrap modulo 2^64.
  const Case cases[] = {
      {0, "ecf273f981b5cd4587f0467306ad6cadd0d0a3e33317e767f29bea72d78a7dfe"},
      {1, "ead81d725d26104e899c3bf842ce782ebad303da9997d2c2120256ac7366fb1b"},
      {0xDEADBEEFCAFEF00Dull, "bd9072f8ce334f66deb1c88d4baddd3fba12f5eefb2a5d0bc2997fa08505b3a1"},
  };
  for (const Case& c : cases) {
    std::uint8_t out[32];
    expand_seed_pcg32(c.x, out);
    std::string hex;
    for (std::uint8_t b : out) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    EXPECT_EQ(hex, c.hex) << "x = " << c.x;
  }
}

TEST(ChaCha12FromU64, KeysWithTheExpansionWords) {
  std::uint8_t expanded[32];
  expand_seed_pcg32(42, expanded);
  ChaCha12Generator from_u64 = chacha12_from_u64(42);
  ChaCha12Generator from_seed = chacha12_from_seed(expanded);
  EXPECT_EQ(from_u64.key[0], 0x7BA18FA4u) << "expansion of 42 begins a4 8f a1 7b";
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(from_u64.key[i], from_seed.key[i]);
  // 70 draws use 140 words, which takes three buffers, so the two generators are also compared
  // across refills.
  for (int i = 0; i < 70; ++i)
    ASSERT_EQ(from_u64.draw_u64(), from_seed.draw_u64());
}

// The first four SplitMix64 outputs from state 0. Two tests share them, because seeding from the
// number 0 and from 32 zero bytes has to give the same state.
constexpr std::uint64_t kSplitMixOfZero[4] = {0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull,
                                              0x06C45D188009454Full, 0xF88BB8A8724C81ECull};

TEST(Xoshiro256pp, FromU64OfZeroIsTheSplitMixState) {
  Xoshiro256ppGenerator g = xoshiro_from_u64(0);
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(g.s[j], kSplitMixOfZero[j]) << "word " << j;
}

// An all-zero xoshiro state steps to itself and would yield 0 on every draw, so this seed cannot
// be used as it stands.
TEST(Xoshiro256pp, AllZeroSeedFallsBackToFromU64OfZero) {
  std::uint8_t zero[32] = {};
  Xoshiro256ppGenerator g = xoshiro_from_seed(zero);
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(g.s[j], kSplitMixOfZero[j]) << "word " << j;

  std::uint8_t one_bit[32] = {};
  // Byte 31 is the top byte of the little-endian word 3, so 0x80 there sets bit 63. A zero test
  // that stopped before the last byte would wrongly take the fallback.
  one_bit[31] = 0x80;
  Xoshiro256ppGenerator h = xoshiro_from_seed(one_bit);
  EXPECT_EQ(h.s[0], 0u);
  EXPECT_EQ(h.s[3], 0x8000000000000000ull) << "a single set bit is not all zero";
}

// The reference implementation's published outputs for the state {1, 2, 3, 4}.
TEST(Xoshiro256pp, ReferenceOutputsFromStateOneTwoThreeFour) {
  std::uint8_t seed[32] = {};
  // Byte 8 * j is the low byte of word j, so the state becomes 1, 2, 3, 4.
  for (int j = 0; j < 4; ++j)
    seed[8 * j] = static_cast<std::uint8_t>(j + 1);
  Xoshiro256ppGenerator g = xoshiro_from_seed(seed);
  // The first value can be checked by hand: the output is rotl(s0 + s3, 23) + s0, here 5 * 2^23 +
  // 1 = 41943041.
  const std::uint64_t expected[] = {41943041ull,
                                    58720359ull,
                                    3588806011781223ull,
                                    3591011842654386ull,
                                    9228616714210784205ull,
                                    9973669472204895162ull,
                                    14011001112246962877ull,
                                    12406186145184390807ull,
                                    15849039046786891736ull,
                                    10450023813501588000ull};
  for (std::uint64_t e : expected)
    EXPECT_EQ(g.draw_u64(), e);
}

TEST(Xoshiro256pp, U32DrawIsTheHighHalfOfOneStep) {
  Xoshiro256ppGenerator g = xoshiro_from_u64(77);
  Xoshiro256ppGenerator copy = g;
  // Each 32-bit draw spends a full step and drops the low half. If that half were kept for the
  // next draw, the two generators would disagree from the second round on.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(g.draw_u32(), copy.draw_u64() >> 32);
}

} // namespace
} // namespace kel::random
