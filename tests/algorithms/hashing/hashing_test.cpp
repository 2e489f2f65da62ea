/*
 * Checks the module's SipHash code against expected values worked out apart from the helpers under
 * test. The siphash template is first held to published vectors, and then serves as the yardstick
 * for piecewise feeding and for the clause and index hashes, so a fault there would spoil the
 * later comparisons too. The remaining tests cover where keys come from: a per-thread cell that
 * each taker, a LearnedClauses set included, advances by one in k0, and a 32-byte seed.
 */
#include "kel-algorithms/src/hashing/hash_keys.h"
#include "kel-algorithms/src/hashing/learned_clauses.h"
#include "kel-algorithms/src/hashing/siphash.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace kel::hashing {
namespace {

// The key words are the key's bytes read little-endian: byte 00 is the lowest byte of this word,
// byte 07 the highest.
constexpr std::uint64_t kK0 = 0x0706050403020100ull; // key bytes 00..0f
constexpr std::uint64_t kK1 = 0x0F0E0D0C0B0A0908ull;

// SipHash-2-4 of the messages 00, 00 01, 00 01 02, ... under the key 00..0f (the reference
// vectors of the SipHash authors), lengths 0 to 23: empty, partial and several whole blocks.
constexpr std::uint64_t kSip24Vectors[24] = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d,
    0xcf2794e0277187b7, 0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137,
    0x93f5f5799a932462, 0x9e0082df0ba9e4b0, 0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7,
    0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee, 0xa129ca6149be45e5,
    0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
    0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8};

TEST(SipHash, ReferenceVectorsOf24) {
  std::uint8_t message[24];
  for (int i = 0; i < 24; ++i)
    message[i] = static_cast<std::uint8_t>(i);
  // Each message is a prefix of the one buffer, so len is also the index of its vector.
  for (int len = 0; len < 24; ++len)
    EXPECT_EQ((siphash<2, 4>(kK0, kK1, message, len)), kSip24Vectors[len]) << "length " << len;
}

// Words and bytes fed in any split give the hash of the byte string.
TEST(SipHash, PiecewiseFeedingMatchesTheByteString) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> bytes;
    SipHasher13 piecewise(kK0, kK1);
    // From 0 to 8 pieces; with none, finish() must give the hash of the empty string.
    const int pieces = static_cast<int>(rng() % 9);
    for (int p = 0; p < pieces; ++p) {
      const std::uint64_t w = rng();
      switch (rng() % 3) {
      case 0:
        piecewise.write_u64(w);
        // The model takes a word lowest byte first: 0x0102 adds 02, then 01, then six zeros.
        for (int i = 0; i < 8; ++i)
          bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        break;
      case 1:
        piecewise.write_u32(static_cast<std::uint32_t>(w));
        for (int i = 0; i < 4; ++i)
          bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        break;
      default: {
        const std::uint8_t b[3] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                                   static_cast<std::uint8_t>(w >> 16)};
        // One to three bytes, so that later words start off an eight-byte boundary and have to be
        // split across two blocks.
        const std::size_t n = 1 + w % 3;
        piecewise.write(b, n);
        bytes.insert(bytes.end(), b, b + n);
      }
      }
    }
    EXPECT_EQ(piecewise.finish(), (siphash<1, 3>(kK0, kK1, bytes.data(), bytes.size())));
  }
}

// The byte string hash_clause must agree with: the count in 8 little-endian bytes, then each
// literal in 4, in two's complement. {1, 2} gives 16 bytes, and -1 is encoded as ff ff ff ff.
std::vector<std::uint8_t> clause_encoding(const std::vector<std::int32_t>& lits) {
  std::vector<std::uint8_t> out;
  const std::uint64_t n = lits.size();
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  for (std::int32_t l : lits)
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(l) >> (8 * i)));
  return out;
}

TEST(HashClause, IsSipHash13OfCountThenLiterals) {
  const HashKeys keys{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
  const std::vector<std::vector<std::int32_t>> clauses = {
      {}, {1}, {-1}, {1, 2}, {2, 1}, {3, -7, 12}, {-2147483647, 2147483647, 5, 6, 7}};
  for (const auto& c : clauses) {
    const auto bytes = clause_encoding(c);
    EXPECT_EQ(hash_clause(keys, c.data(), c.size()),
              (siphash<1, 3>(keys.k0, keys.k1, bytes.data(), bytes.size())));
  }
  // The empty clause is the 8-byte count 0 alone.
  const std::uint8_t zero[8] = {};
  EXPECT_EQ(hash_clause(keys, nullptr, 0), (siphash<1, 3>(keys.k0, keys.k1, zero, 8)));
  // These are {1, 2} and {2, 1}: this hash depends on the literals' order, unlike the sum that
  // LearnedClauses uses.
  EXPECT_NE(hash_clause(keys, clauses[3].data(), 2), hash_clause(keys, clauses[4].data(), 2));
}

TEST(HashIndex, IsSipHash13OfEightLittleEndianBytes) {
  const HashKeys keys{5, 9};
  for (std::uint64_t index : {0ull, 1ull, 0x0102030405060708ull, ~0ull}) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i)
      b[i] = static_cast<std::uint8_t>(index >> (8 * i));
    EXPECT_EQ(hash_index(keys, index), (siphash<1, 3>(5, 9, b, 8)));
  }
}

TEST(TakeHashKeys, SuccessiveContainersDifferByOneInK0) {
  // The three takes must stay in this order on one thread, since the offsets 1 and 2 below count
  // them.
  const HashKeys a = take_hash_keys();
  LearnedClauses set; // takes the next keys
  const HashKeys c = take_hash_keys();
  EXPECT_EQ(set.keys().k0, a.k0 + 1);
  EXPECT_EQ(set.keys().k1, a.k1);
  EXPECT_EQ(c.k0, a.k0 + 2);
  EXPECT_EQ(c.k1, a.k1);
  // Another thread keys its own cell from the random source.
  HashKeys other{};
  // join() comes before the read of other, which the thread writes through a reference.
  std::thread([&] { other = take_hash_keys(); }).join();
  EXPECT_FALSE(other.k0 == a.k0 && other.k1 == a.k1);
}

TEST(SeededHasher, ReadsSeedWordsBigEndianAgainstPi) {
  // A zero seed leaves the constants as they are, since the seed words are XORed into them.
  std::uint8_t seed[32] = {};
  SeededHashKeys k = seeded_hasher(seed);
  EXPECT_EQ(k.k0, 0x452821E638D01377ull);
  EXPECT_EQ(k.k1, 0xBE5466CF34E90C6Cull);
  EXPECT_EQ(k.k2, 0xC0AC29B7C97C50DDull);
  EXPECT_EQ(k.k3, 0x3F84D5B5B5470917ull);
  seed[0] = 0x01;
  seed[31] = 0x80;
  k = seeded_hasher(seed);
  // Byte 0 is the top byte of the first word, hence bit 56; byte 31 is the lowest of the fourth.
  EXPECT_EQ(k.k0, 0x452821E638D01377ull ^ (1ull << 56));
  EXPECT_EQ(k.k3, 0x3F84D5B5B5470917ull ^ 0x80);
}

// Set keys are the next ones taken, also on a thread whose cell was never keyed.
TEST(SetHashKeys, NextContainersTakeTheSetKeys) {
  // The highest k0 makes the very next take wrap to 0. This thread's cell goes on from these keys
  // after the test, so other tests should compare keys only relative to one they took.
  set_hash_keys(HashKeys{~0ull, kK1});
  LearnedClauses set;
  EXPECT_EQ(set.keys().k0, ~0ull);
  EXPECT_EQ(set.keys().k1, kK1);
  EXPECT_EQ(take_hash_keys().k0, 0u); // k0 wraps
  std::thread([] {
    set_hash_keys(HashKeys{kK0, kK1});
    const HashKeys taken = take_hash_keys();
    EXPECT_EQ(taken.k0, kK0);
    EXPECT_EQ(taken.k1, kK1);
  }).join();
}

} // namespace
} // namespace kel::hashing
