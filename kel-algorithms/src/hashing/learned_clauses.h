// LearnedClauses: the learned clauses of one search phase, kept as the chain of their recordings.
//
// The search records its learned clause every 100 steps. On large instances the clause holds
// 10^5 literals and more, while two consecutive recordings differ in a few dozen. So a recording
// is stored as its diff, the literals that joined or left since the recording before it, and
// only now and then whole, as a keyframe: when the diff literals since the last keyframe would
// add up to more than the clause's length. Any recording is then decoded from its keyframe and
// at most about its own length in diff literals, and keyframes cost O(1) a changed literal,
// amortized. A recording equal to a member stays in the chain (the next diff is taken against
// it) but is not a member itself.
//
// Hashing. A clause's hash is the sum, modulo 2^64, of its literals' keyed hashes (literal_hash),
// so the caller keeps it up to date literal by literal. Membership is still by equality of the
// whole clause: a member whose hash and length match is decoded and each of its literals
// confirmed with the caller. Hash values place members in the table and nothing else.
//
// Arena. The records, one after the other; each is a header of varints (7 bits a byte, low bits
// first, the top bit marking that more follow) and then its literals:
//   (count << 2) | keyframe << 1 | member         count: literals that follow
//   zigzag(length - previous length)              diff records only
//   bytes from the previous record's start        diff records only
//   literals, ascending: the first as zigzag(literal), each next as (literal - previous - 1),
//   both taken modulo 2^32
// A keyframe holds the clause, a diff record the literals that joined or left. The arena grows
// by half its size at least.
//
// Table. Open addressing with linear probing on kel::Vec, 16 bytes a slot (the member's hash and
// its record's offset plus 1, 0 marking an empty slot); it doubles when it would pass 3/4 full.
// Iteration decodes the chain from the start and hands out the members in the order they were
// first recorded.
#pragma once

#include "kel-algorithms/src/hashing/hash_keys.h"
#include "kel-algorithms/src/hashing/siphash.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-core/include/kel/core/failure.h"
#include "kel-core/include/kel/core/varint.h"
#include "kel-core/include/kel/core/vec.h"

#include <cstddef>
#include <cstdint>

namespace kel::hashing {

namespace learned_detail {

// The literals of a record, read one by one in ascending order.
class LiteralReader {
public:
  LiteralReader(const std::uint8_t* from, std::uint64_t count) : from_(from), left_(count) {
    if (left_ != 0) value_ = varint::unzigzag32(varint::get_varint32(from_));
  }
  bool empty() const { return left_ == 0; }
  std::int32_t front() const { return static_cast<std::int32_t>(value_); }
  void pop() {
    if (--left_ != 0) value_ += varint::get_varint32(from_) + 1;
  }
  const std::uint8_t* position() const { return from_; } // after the last literal, once empty

private:
  const std::uint8_t* from_;
  std::uint64_t left_;
  std::uint32_t value_ = 0;
};

// An ascending literal array, read the same way.
class ArrayReader {
public:
  ArrayReader(const std::int32_t* first, std::size_t n) : at_(first), end_(first + n) {}
  bool empty() const { return at_ == end_; }
  std::int32_t front() const { return *at_; }
  void pop() { ++at_; }

private:
  const std::int32_t* at_;
  const std::int32_t* end_;
};

// Hands emit(literal) the symmetric difference of two ascending lists without repeats, in
// ascending order; stops early, returning false, when emit returns false.
template <typename A, typename B, typename Emit> bool merge_differences(A& a, B& b, Emit&& emit) {
  while (!a.empty() && !b.empty()) {
    const std::int32_t x = a.front(), y = b.front();
    if (x < y) {
      if (!emit(x)) return false;
      a.pop();
    } else if (y < x) {
      if (!emit(y)) return false;
      b.pop();
    } else {
      a.pop();
      b.pop();
    }
  }
  for (; !a.empty(); a.pop())
    if (!emit(a.front())) return false;
  for (; !b.empty(); b.pop())
    if (!emit(b.front())) return false;
  return true;
}

} // namespace learned_detail

class LearnedClauses {
public:
  using Clause = satisfiability::Clause;

  // An empty set; it takes its keys now and allocates on the first record.
  LearnedClauses() : keys_(take_hash_keys()) {}
  explicit LearnedClauses(HashKeys keys) : keys_(keys) {}

  const HashKeys& keys() const { return keys_; }

  // SipHash-1-3 under the set's keys of the literal's 4 little-endian bytes. A clause's hash is
  // the sum of its literals' hashes, modulo 2^64.
  std::uint64_t literal_hash(std::int32_t literal) const {
    SipHasher13 h(keys_.k0, keys_.k1);
    h.write_u32(static_cast<std::uint32_t>(literal));
    return h.finish();
  }
  std::uint64_t clause_hash(const std::int32_t* literals, std::size_t n) const {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      sum += literal_hash(literals[i]);
    return sum;
  }

  // Records the clause the caller holds now. changed[0..n_changed), ascending without repeats,
  // are the literals that joined or left it since the previous record() (since construction or
  // clear(): since the empty clause); `length` is its literal count and `hash` its clause hash.
  // contains(literal) says whether the literal is in it; it is called only to confirm a member
  // whose hash and length match. Adds the clause unless an equal member exists; true when added.
  // Costs O(n_changed) amortized, plus O(length) when the clause equals a member.
  template <typename Contains>
  bool record(const std::int32_t* changed, std::size_t n_changed, std::uint64_t length,
              std::uint64_t hash, Contains&& contains) {
    check_changes(changed, n_changed, length);
    if (recordings_ != 0 && n_changed == 0) {
      // The previous recording again: it is a member or equal to one, and the chain is as it was.
      ++recordings_;
      return false;
    }
    if (slots_.size() == 0 || (size_ + 1) * 4 > slots_.size() * 3) grow();
    Slot* slot = find(hash, length, contains);
    const bool add = slot->record == 0;
    const std::size_t at = append(changed, n_changed, length, add);
    if (add) {
      *slot = Slot{hash, at + 1};
      ++size_;
      literal_total_ += length;
    }
    return add;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Sum of the members' lengths.
  std::uint64_t literal_total() const { return literal_total_; }
  // record() calls since construction or clear(), duplicates included.
  std::uint64_t recordings() const { return recordings_; }
  // Bytes held for the members and their records: the arena's and the table's blocks.
  std::size_t stored_bytes() const { return arena_.capacity() + slots_.capacity() * sizeof(Slot); }
  // Bytes of the work lists that confirming a member and writing a keyframe use: two lists of
  // up to about twice the longest clause's length, 4 bytes an entry, and their growth room;
  // released by clear().
  std::size_t scratch_bytes() const {
    return (changes_.capacity() + sorted_.capacity()) * sizeof(std::int32_t);
  }

  // Calls f(literals, n) with every member, literals ascending, in the order the members were
  // first recorded; the literals are valid during the call only.
  template <typename F> void for_each_literals(F&& f) const {
    Reader reader(*this);
    while (reader.next())
      if (reader.member()) f(static_cast<const std::int32_t*>(reader.data()), reader.size());
  }
  // Calls f(Clause&&) with an exact-size copy of every member, in the same order.
  template <typename F> void for_each(F&& f) const {
    for_each_literals(
        [&](const std::int32_t* literals, std::size_t n) { f(Clause::from(literals, n)); });
  }

  // No members, no records: releases the arena and the work lists; the keys and the table's
  // room stay.
  void clear();

private:
  struct Slot {
    std::uint64_t hash;
    std::uint64_t record; // the record's arena offset plus 1; 0: empty slot
  };

  // The clause of the record at `record`, as its keyframe and the diffs after it: gather()
  // leaves the diffs' literals in changes_.
  struct Keyframe {
    std::size_t literals; // arena offset of the keyframe's literals
    std::uint64_t count;  // the keyframe's literal count
    std::uint64_t length; // the length of the clause at `record`
  };

  // Decodes the chain from its start, one recording at a time.
  class Reader {
  public:
    explicit Reader(const LearnedClauses& set);
    bool next(); // false after the last recording
    bool member() const { return member_; }
    const std::int32_t* data() const { return clause_.data(); }
    std::size_t size() const { return clause_.size(); }

  private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    Vec<std::int32_t> clause_, next_;
    bool member_ = false;
  };

  static constexpr std::uint64_t kMember = 1;
  static constexpr std::uint64_t kKeyframe = 2;

  // Fails unless changed[0..n) ascends without repeats and fits `length` after the previous
  // length: each changed literal moves the length by one, up or down.
  void check_changes(const std::int32_t* changed, std::size_t n, std::uint64_t length) const;

  // The slot of the member equal to the caller's clause, or the empty slot where it would go.
  template <typename Contains>
  Slot* find(std::uint64_t hash, std::uint64_t length, Contains& contains) {
    Slot* const table = slots_.data();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot* slot = table + i;
      if (slot->record == 0) return slot;
      if (slot->hash == hash && member_equals(slot->record - 1, length, contains)) return slot;
    }
  }

  // Whether the clause recorded at `record` has `length` literals, each of them contained.
  template <typename Contains>
  bool member_equals(std::size_t record, std::uint64_t length, Contains& contains) {
    const Keyframe keyframe = gather(record);
    if (keyframe.length != length) return false;
    reduce_changes();
    learned_detail::LiteralReader base(arena_.data() + keyframe.literals, keyframe.count);
    learned_detail::ArrayReader changes(changes_.data(), changes_.size());
    return learned_detail::merge_differences(
        base, changes, [&](std::int32_t literal) { return static_cast<bool>(contains(literal)); });
  }

  // Appends the record of the caller's clause and returns its offset.
  std::size_t append(const std::int32_t* changed, std::size_t n, std::uint64_t length, bool member);
  void append_keyframe(const std::int32_t* changed, std::size_t n, std::uint64_t length,
                       bool member);
  void append_diff(const std::int32_t* changed, std::size_t n, std::uint64_t length, bool member);
  Keyframe gather(std::size_t record);
  // Sorts changes_ and drops the literals that occur in it an even number of times: what is left
  // are the literals in which the clause differs from its keyframe.
  void reduce_changes();
  // Room in the arena for `bytes` more.
  void make_room(std::size_t bytes);
  void grow();

  HashKeys keys_;
  Vec<Slot> slots_;
  Vec<std::uint8_t> arena_; // the records, one after the other
  std::size_t size_ = 0;
  std::uint64_t literal_total_ = 0;
  std::uint64_t recordings_ = 0;
  std::size_t last_record_ = 0;      // arena offset of the latest record
  std::uint64_t last_length_ = 0;    // the caller's clause length at the latest recording
  std::uint64_t since_keyframe_ = 0; // diff literals stored since the latest keyframe
  // Work lists of gather() and reduce_changes().
  Vec<std::int32_t> changes_;
  Vec<std::int32_t> sorted_;
};

} // namespace kel::hashing
