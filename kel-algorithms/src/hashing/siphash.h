// SipHash with its round counts as template parameters: SipHash<1, 3> keys the solver's hash
// containers, SipHash<2, 4> is the reference form (its published vectors check this code).
//
// The message is a byte string; it may be fed in pieces (whole words or bytes), which gives the
// same hash as feeding it at once. Words are taken little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kel::hashing {

template <int CompressionRounds, int FinalizationRounds> class SipHasher {
public:
  SipHasher(std::uint64_t k0, std::uint64_t k1)
      : v0_(k0 ^ 0x736F6D6570736575ull), v1_(k1 ^ 0x646F72616E646F6Dull),
        v2_(k0 ^ 0x6C7967656E657261ull), v3_(k1 ^ 0x7465646279746573ull) {}

  // Eight bytes, little-endian.
  void write_u64(std::uint64_t word) {
    if (tail_bytes_ == 0) {
      compress(word);
    } else {
      const unsigned shift = tail_bytes_ * 8;
      compress(tail_ | (word << shift));
      tail_ = word >> (64 - shift);
    }
    length_ += 8;
  }

  // Four bytes, little-endian.
  void write_u32(std::uint32_t word) {
    tail_ |= static_cast<std::uint64_t>(word) << (tail_bytes_ * 8);
    if (tail_bytes_ >= 4) {
      compress(tail_);
      const unsigned used = 8 - tail_bytes_; // bytes of `word` that went into the block
      tail_ = used == 4 ? 0 : static_cast<std::uint64_t>(word) >> (used * 8);
      tail_bytes_ -= 4;
    } else {
      tail_bytes_ += 4;
    }
    length_ += 4;
  }

  void write(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      tail_ |= static_cast<std::uint64_t>(bytes[i]) << (tail_bytes_ * 8);
      if (++tail_bytes_ == 8) {
        compress(tail_);
        tail_ = 0;
        tail_bytes_ = 0;
      }
    }
    length_ += n;
  }

  std::uint64_t finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    const std::uint64_t last = tail_ | (static_cast<std::uint64_t>(length_ & 0xFF) << 56);
    v3 ^= last;
    for (int i = 0; i < CompressionRounds; ++i)
      round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < FinalizationRounds; ++i)
      round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
  }

private:
  static std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

  static void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

  void compress(std::uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < CompressionRounds; ++i)
      round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
  }

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;   // bytes not yet compressed, in the low end
  unsigned tail_bytes_ = 0;  // 0..7
  std::uint64_t length_ = 0; // message bytes so far
};

template <int C, int D>
inline std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, const std::uint8_t* bytes,
                             std::size_t n) {
  SipHasher<C, D> h(k0, k1);
  h.write(bytes, n);
  return h.finish();
}

using SipHasher13 = SipHasher<1, 3>;

} // namespace kel::hashing
