// ClauseSet: a keyed hash set of clauses (lists of signed 32-bit literals), equal when they hold
// the same literals in the same order.
//
// Members are kept compactly: each one's literals are encoded as bytes (encode_clause below)
// and appended to one growing arena, and the table holds (hash, offset, byte length, literal
// count) per member, so adding a member allocates nothing of its own; the arena grows by half
// its size when it runs out. The table is open addressing with linear probing on kel::Vec and
// doubles when it would pass 7/8 full.
// Iteration decodes the members in table order, which follows the hashes and so the set's keys.
#pragma once

#include "kel-algorithms/src/hashing/hash_keys.h"
#include "kel-algorithms/src/hashing/siphash.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-core/include/kel/core/failure.h"
#include "kel-core/include/kel/core/varint.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kel::hashing {

// The byte form of a literal list: each literal's difference from the one before it (the first
// literal's from 0), taken modulo 2^32, zigzag-mapped (0, -1, 1, -2, ... to 0, 1, 2, 3, ...) and
// written as a varint of 7 bits a byte, low bits first, the top bit marking that more follow.
// One literal takes 1 to 5 bytes; an ascending list with small gaps takes about 1 a literal.
// The form is canonical: two lists are equal exactly when their byte strings are.
inline constexpr std::size_t kMaxEncodedLiteralBytes = 5;

using varint::unzigzag32;
using varint::zigzag32;

// Appends the byte form of literals[0..n) to `out` and returns hash_clause(keys, literals, n),
// computed in the same pass.
inline std::uint64_t encode_clause(const HashKeys& keys, const std::int32_t* literals,
                                   std::size_t n, Vec<std::uint8_t>& out) {
  if (n > SIZE_MAX / kMaxEncodedLiteralBytes) fail("capacity overflow");
  const std::size_t start = out.size();
  // Room for the longest form; what the literals leave unused is cut off at the end.
  std::uint8_t* const first = out.extend_uninitialized(n * kMaxEncodedLiteralBytes);
  std::uint8_t* to = first;
  auto put = [&](std::uint32_t code) { varint::put_varint(to, code); };
  auto literal = [&](std::size_t i) { return static_cast<std::uint32_t>(literals[i]); };
  SipHasher13 h(keys.k0, keys.k1);
  h.write_u64(n);
  std::uint32_t previous = 0;
  std::size_t i = 0;
  // Four literals at a time; in learned clauses all four usually take one byte each.
  for (; i + 3 < n; i += 4) {
    const std::uint32_t a = literal(i), b = literal(i + 1), c = literal(i + 2), d = literal(i + 3);
    h.write_u64(a | (static_cast<std::uint64_t>(b) << 32));
    h.write_u64(c | (static_cast<std::uint64_t>(d) << 32));
    const std::uint32_t za = zigzag32(a - previous), zb = zigzag32(b - a), zc = zigzag32(c - b),
                        zd = zigzag32(d - c);
    previous = d;
    if ((za | zb | zc | zd) < 0x80) {
      to[0] = static_cast<std::uint8_t>(za);
      to[1] = static_cast<std::uint8_t>(zb);
      to[2] = static_cast<std::uint8_t>(zc);
      to[3] = static_cast<std::uint8_t>(zd);
      to += 4;
    } else {
      put(za);
      put(zb);
      put(zc);
      put(zd);
    }
  }
  for (; i + 1 < n; i += 2) {
    const std::uint32_t a = literal(i), b = literal(i + 1);
    h.write_u64(a | (static_cast<std::uint64_t>(b) << 32));
    put(zigzag32(a - previous));
    put(zigzag32(b - a));
    previous = b;
  }
  if (i < n) {
    const std::uint32_t a = literal(i);
    h.write_u32(a);
    put(zigzag32(a - previous));
  }
  out.truncate(start + static_cast<std::size_t>(to - first));
  return h.finish();
}

// The `count` literals whose byte form starts at `bytes`, as an exact-size clause.
inline satisfiability::Clause decode_clause(const std::uint8_t* bytes, std::size_t count) {
  satisfiability::Clause clause = satisfiability::Clause::with_capacity(count);
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    previous += unzigzag32(varint::get_varint32(bytes));
    clause.push(static_cast<std::int32_t>(previous));
  }
  return clause;
}

class ClauseSet {
public:
  using Clause = satisfiability::Clause;

  // An empty set; it takes its keys now and allocates on the first insert.
  ClauseSet() : keys_(take_hash_keys()) {}
  explicit ClauseSet(HashKeys keys) : keys_(keys) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const HashKeys& keys() const { return keys_; }
  // Bytes of the members' encodings (the arena's length).
  std::size_t encoded_bytes() const { return arena_.size(); }

  // Adds the clause literals[0..n) unless an equal one is a member; true when it was added.
  bool insert(const std::int32_t* literals, std::size_t n) {
    if (slots_.size() == 0 || (size_ + 1) * 8 > slots_.size() * 7) grow();
    make_arena_room(n);
    const std::size_t offset = arena_.size();
    const std::uint64_t tag = tag_of(encode_clause(keys_, literals, n, arena_));
    const std::size_t length = arena_.size() - offset;
    Slot* slot = find(tag, arena_.data() + offset, length, n);
    if (slot->tag != 0) {
      arena_.truncate(offset);
      return false;
    }
    *slot = Slot{tag, offset, length, n};
    ++size_;
    return true;
  }
  bool insert(const Clause& clause) { return insert(clause.data(), clause.size()); }

  bool contains(const std::int32_t* literals, std::size_t n) const {
    if (size_ == 0) return false;
    Vec<std::uint8_t> bytes;
    const std::uint64_t tag = tag_of(encode_clause(keys_, literals, n, bytes));
    return find(tag, bytes.data(), bytes.size(), n)->tag != 0;
  }
  bool contains(const Clause& clause) const { return contains(clause.data(), clause.size()); }

  // Calls f(Clause&&) with an exact-size copy of every member, in table order.
  template <typename F> void for_each(F&& f) const {
    const std::uint8_t* arena = arena_.data();
    for (const Slot& slot : slots_)
      if (slot.tag != 0) f(decode_clause(arena + slot.offset, slot.count));
  }

  // Removes every member and releases their encodings; the table keeps its room.
  void clear() {
    for (Slot& slot : slots_)
      slot = Slot{};
    arena_ = Vec<std::uint8_t>();
    size_ = 0;
  }

private:
  struct Slot {
    std::uint64_t tag;    // 0: empty; otherwise the hash with its top bit set
    std::uint64_t offset; // of the encoding in the arena
    std::uint64_t length; // of the encoding, in bytes
    std::uint64_t count;  // literals
  };

  static std::uint64_t tag_of(std::uint64_t hash) { return hash | (1ull << 63); }

  // The slot holding the member encoded as bytes[0..length), or the empty slot where it would
  // go. The table is never full.
  const Slot* find(std::uint64_t tag, const std::uint8_t* bytes, std::size_t length,
                   std::size_t count) const {
    const Slot* table = slots_.data();
    const std::uint8_t* arena = arena_.data();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      const Slot* slot = table + i;
      if (slot->tag == 0) return slot;
      if (slot->tag == tag && slot->length == length && slot->count == count &&
          std::memcmp(arena + slot->offset, bytes, length) == 0)
        return slot;
    }
  }
  Slot* find(std::uint64_t tag, const std::uint8_t* bytes, std::size_t length, std::size_t count) {
    return const_cast<Slot*>(static_cast<const ClauseSet*>(this)->find(tag, bytes, length, count));
  }

  // Room in the arena for the longest encoding of n literals. The arena grows by half its size
  // at least: a long run of long members wastes less of the block than doubling would.
  void make_arena_room(std::size_t n) {
    if (n > SIZE_MAX / kMaxEncodedLiteralBytes) fail("capacity overflow");
    const std::size_t most = n * kMaxEncodedLiteralBytes;
    const std::size_t spare = arena_.capacity() - arena_.size();
    if (spare >= most) return;
    const std::size_t half = arena_.capacity() / 2 < 64 ? 64 : arena_.capacity() / 2;
    arena_.reserve_exact(spare + (most - spare > half ? most - spare : half));
  }

  void grow() {
    const std::size_t room = slots_.size() == 0 ? 8 : slots_.size() * 2;
    Vec<Slot> bigger = Vec<Slot>::zeroed(room);
    Slot* table = bigger.data();
    const std::size_t mask = room - 1;
    for (const Slot& slot : slots_) {
      if (slot.tag == 0) continue;
      std::size_t i = slot.tag & mask;
      while (table[i].tag != 0)
        i = (i + 1) & mask;
      table[i] = slot;
    }
    slots_ = std::move(bigger);
  }

  HashKeys keys_;
  Vec<Slot> slots_;
  Vec<std::uint8_t> arena_; // the members' encodings, one after the other
  std::size_t size_ = 0;
};

} // namespace kel::hashing
