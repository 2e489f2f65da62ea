#include "kel-algorithms/src/hashing/clause_set.h"
#include "kel-algorithms/src/hashing/hash_keys.h"
#include "kel-algorithms/src/hashing/siphash.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace kel::hashing {
namespace {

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
  for (int len = 0; len < 24; ++len)
    EXPECT_EQ((siphash<2, 4>(kK0, kK1, message, len)), kSip24Vectors[len]) << "length " << len;
}

// Words and bytes fed in any split give the hash of the byte string.
TEST(SipHash, PiecewiseFeedingMatchesTheByteString) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> bytes;
    SipHasher13 piecewise(kK0, kK1);
    const int pieces = static_cast<int>(rng() % 9);
    for (int p = 0; p < pieces; ++p) {
      const std::uint64_t w = rng();
      switch (rng() % 3) {
      case 0:
        piecewise.write_u64(w);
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
        const std::size_t n = 1 + w % 3;
        piecewise.write(b, n);
        bytes.insert(bytes.end(), b, b + n);
      }
      }
    }
    EXPECT_EQ(piecewise.finish(), (siphash<1, 3>(kK0, kK1, bytes.data(), bytes.size())));
  }
}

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
  const HashKeys a = take_hash_keys();
  ClauseSet set; // takes the next keys
  const HashKeys c = take_hash_keys();
  EXPECT_EQ(set.keys().k0, a.k0 + 1);
  EXPECT_EQ(set.keys().k1, a.k1);
  EXPECT_EQ(c.k0, a.k0 + 2);
  EXPECT_EQ(c.k1, a.k1);
  // Another thread keys its own cell from the random source.
  HashKeys other{};
  std::thread([&] { other = take_hash_keys(); }).join();
  EXPECT_FALSE(other.k0 == a.k0 && other.k1 == a.k1);
}

TEST(SeededHasher, ReadsSeedWordsBigEndianAgainstPi) {
  std::uint8_t seed[32] = {};
  SeededHashKeys k = seeded_hasher(seed);
  EXPECT_EQ(k.k0, 0x452821E638D01377ull);
  EXPECT_EQ(k.k1, 0xBE5466CF34E90C6Cull);
  EXPECT_EQ(k.k2, 0xC0AC29B7C97C50DDull);
  EXPECT_EQ(k.k3, 0x3F84D5B5B5470917ull);
  seed[0] = 0x01;
  seed[31] = 0x80;
  k = seeded_hasher(seed);
  EXPECT_EQ(k.k0, 0x452821E638D01377ull ^ (1ull << 56));
  EXPECT_EQ(k.k3, 0x3F84D5B5B5470917ull ^ 0x80);
}

satisfiability::Clause clause(std::initializer_list<std::int32_t> lits) {
  return satisfiability::Clause::from(lits.begin(), lits.size());
}

std::vector<std::uint8_t> encoded(const std::vector<std::int32_t>& lits) {
  Vec<std::uint8_t> out;
  encode_clause(HashKeys{1, 2}, lits.data(), lits.size(), out);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

constexpr std::int32_t kLowest = INT32_MIN + 1;
constexpr std::int32_t kHighest = INT32_MAX;

// Differences from the previous literal, zigzag-mapped, as little-endian base-128 varints.
TEST(EncodeClause, WritesZigzagVarintsOfDifferences) {
  const struct {
    std::vector<std::int32_t> lits;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {{}, {}},
      {{1}, {0x02}},
      {{-1}, {0x01}},
      {{1, 2, 3}, {0x02, 0x02, 0x02}},
      {{5, -2}, {0x0A, 0x0D}},
      {{63, 64}, {0x7E, 0x02}},
      {{64}, {0x80, 0x01}},
      {{-65}, {0x81, 0x01}},
      {{kHighest}, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {{kLowest}, {0xFD, 0xFF, 0xFF, 0xFF, 0x0F}},
      // Differences wrap modulo 2^32: the widest jumps are short.
      {{kLowest, kHighest}, {0xFD, 0xFF, 0xFF, 0xFF, 0x0F, 0x03}},
      {{kHighest, kLowest}, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x04}},
      {{kHighest, -1}, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoded(c.lits), c.bytes) << ::testing::PrintToString(c.lits);
  }
}

// Decoding gives back every list, the encoder's hash is hash_clause, and the bytes are appended
// after what the output already held. Long lists cross the encoder's internal buffer.
TEST(EncodeClause, RoundTripsAndHashesLikeHashClause) {
  std::mt19937_64 rng(11);
  std::vector<std::vector<std::int32_t>> lists = {
      {}, {1}, {kLowest}, {kHighest}, {kLowest, kHighest, kLowest}, {9, 3, -4, -4, 100000, 2}};
  for (std::size_t n : {2u, 3u, 51u, 52u, 53u, 1000u, 1001u}) {
    std::vector<std::int32_t> wide, ascending;
    std::int32_t next = -static_cast<std::int32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::int32_t w = static_cast<std::int32_t>(rng());
      wide.push_back(w == INT32_MIN ? kHighest : w);
      next += 1 + static_cast<std::int32_t>(rng() % 3);
      ascending.push_back(next == 0 ? ++next : next);
    }
    lists.push_back(wide);
    lists.push_back(ascending);
  }
  const HashKeys keys{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
  for (const auto& lits : lists) {
    Vec<std::uint8_t> out;
    out.push(0xAA);
    const std::uint64_t hash = encode_clause(keys, lits.data(), lits.size(), out);
    EXPECT_EQ(hash, hash_clause(keys, lits.data(), lits.size()));
    ASSERT_GE(out.size(), 1 + lits.size());
    EXPECT_LE(out.size(), 1 + 5 * lits.size());
    EXPECT_EQ(out[0], 0xAA);
    const satisfiability::Clause back = decode_clause(out.data() + 1, lits.size());
    EXPECT_EQ(back.capacity(), lits.size());
    EXPECT_EQ(std::vector<std::int32_t>(back.begin(), back.end()), lits);
  }
}

// Distinct lists never share a byte form: every list of up to three literals drawn from small,
// negative and extreme values.
TEST(EncodeClause, DistinctListsHaveDistinctBytes) {
  const std::int32_t pool[] = {kLowest, -65, -64, -2, -1, 1, 2, 63, 64, kHighest};
  std::map<std::vector<std::uint8_t>, std::vector<std::int32_t>> seen;
  std::vector<std::vector<std::int32_t>> lists = {{}};
  for (std::size_t from = 0, length = 0; length < 3; ++length) {
    const std::size_t to = lists.size();
    for (std::size_t i = from; i < to; ++i) {
      for (std::int32_t l : pool) {
        std::vector<std::int32_t> longer = lists[i];
        longer.push_back(l);
        lists.push_back(longer);
      }
    }
    from = to;
  }
  for (const auto& lits : lists) {
    const auto [it, fresh] = seen.emplace(encoded(lits), lits);
    EXPECT_TRUE(fresh) << ::testing::PrintToString(lits) << " and "
                       << ::testing::PrintToString(it->second);
  }
}

TEST(ClauseSet, MembersAreWholeLiteralLists) {
  ClauseSet set;
  EXPECT_TRUE(set.insert(clause({1, 2})));
  EXPECT_TRUE(set.insert(clause({2, 1})));
  EXPECT_FALSE(set.insert(clause({1, 2})));
  EXPECT_TRUE(set.insert(clause({1, 2, 3})));
  EXPECT_TRUE(set.insert(clause({})));
  EXPECT_FALSE(set.insert(nullptr, 0));
  const std::int32_t again[] = {-2, 5};
  EXPECT_TRUE(set.insert(again, 2));
  EXPECT_FALSE(set.insert(clause({-2, 5})));
  EXPECT_TRUE(set.insert(clause({kLowest, kHighest})));
  EXPECT_FALSE(set.insert(clause({kLowest, kHighest})));
  EXPECT_TRUE(set.insert(clause({kHighest, kLowest})));
  EXPECT_EQ(set.size(), 7u);
  EXPECT_TRUE(set.contains(clause({2, 1})));
  EXPECT_TRUE(set.contains(nullptr, 0));
  EXPECT_FALSE(set.contains(clause({2})));
  EXPECT_FALSE(set.contains(clause({1, 2, 3, 4})));

  std::multiset<std::vector<std::int32_t>> members;
  set.for_each([&](satisfiability::Clause&& c) {
    EXPECT_EQ(c.capacity(), c.size());
    members.emplace(c.begin(), c.end());
  });
  const std::multiset<std::vector<std::int32_t>> expected = {
      {1, 2}, {2, 1}, {1, 2, 3}, {}, {-2, 5}, {kLowest, kHighest}, {kHighest, kLowest}};
  EXPECT_EQ(members, expected);
}

// An ascending clause with small gaps takes a byte a literal, and a dropped duplicate leaves no
// bytes behind.
TEST(ClauseSet, StoresLearnedClausesInAboutAByteALiteral) {
  ClauseSet set;
  std::vector<std::int32_t> lits;
  for (std::int32_t l = -60; l <= 3000; l += 1 + (l & 7))
    if (l != 0) lits.push_back(l);
  EXPECT_TRUE(set.insert(lits.data(), lits.size()));
  EXPECT_EQ(set.encoded_bytes(), lits.size());
  EXPECT_FALSE(set.insert(lits.data(), lits.size()));
  EXPECT_EQ(set.encoded_bytes(), lits.size());
  lits.pop_back();
  EXPECT_TRUE(set.insert(lits.data(), lits.size()));
  EXPECT_EQ(set.encoded_bytes(), 2 * lits.size() + 1);
}

// Many members through several growths: every one is found, iteration sees each once, and a
// cleared set keeps working.
TEST(ClauseSet, GrowsClearsAndIteratesEachMemberOnce) {
  ClauseSet set;
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t i = 1; i <= 1000; ++i) {
      EXPECT_TRUE(set.insert(clause({-i, i % 7, i})));
      EXPECT_FALSE(set.insert(clause({-i, i % 7, i})));
    }
    ASSERT_EQ(set.size(), 1000u);
    std::vector<int> seen(1001, 0);
    set.for_each([&](const satisfiability::Clause& c) {
      ASSERT_EQ(c.size(), 3u);
      ASSERT_TRUE(c[2] >= 1 && c[2] <= 1000);
      EXPECT_EQ(c[0], -c[2]);
      EXPECT_EQ(c[1], c[2] % 7);
      ++seen[c[2]];
    });
    for (std::int32_t i = 1; i <= 1000; ++i)
      EXPECT_EQ(seen[i], 1);
    set.clear();
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(set.encoded_bytes(), 0u);
    EXPECT_FALSE(set.contains(clause({-1, 1, 1})));
  }
}

// Set keys are the next ones taken, also on a thread whose cell was never keyed, and two sets
// made after the same keys were set hold their members in the same order.
TEST(SetHashKeys, NextContainersTakeTheSetKeysAndIterateAlike) {
  std::vector<std::vector<std::int32_t>> orders[2];
  for (auto& order : orders) {
    set_hash_keys(HashKeys{~0ull, kK1});
    ClauseSet set;
    EXPECT_EQ(set.keys().k0, ~0ull);
    EXPECT_EQ(set.keys().k1, kK1);
    EXPECT_EQ(take_hash_keys().k0, 0u); // k0 wraps
    for (std::int32_t i = 1; i <= 200; ++i)
      set.insert(clause({i, -(i % 13) - 1}));
    set.for_each([&](const satisfiability::Clause& c) { order.emplace_back(c.begin(), c.end()); });
  }
  EXPECT_EQ(orders[0], orders[1]);
  std::thread([] {
    set_hash_keys(HashKeys{kK0, kK1});
    const HashKeys taken = take_hash_keys();
    EXPECT_EQ(taken.k0, kK0);
    EXPECT_EQ(taken.k1, kK1);
  }).join();
}

} // namespace
} // namespace kel::hashing
