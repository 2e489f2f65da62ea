// ClauseSet: a keyed hash set of clauses (lists of signed 32-bit literals), equal when they hold
// the same literals in the same order. Open addressing with linear probing over one table of
// slots on kel::Vec; the table doubles when it would pass 7/8 full. Iteration visits the
// members in table order, which follows the hashes and so the set's keys.
#pragma once

#include "kel-algorithms/src/hashing/hash_keys.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kel::hashing {

class ClauseSet {
public:
  using Clause = satisfiability::Clause;

  // An empty set; it takes its keys now and allocates on the first insert.
  ClauseSet() : keys_(take_hash_keys()) {}
  explicit ClauseSet(HashKeys keys) : keys_(keys) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const HashKeys& keys() const { return keys_; }

  // Adds `clause` unless an equal one is a member; true when it was added.
  bool insert(Clause&& clause) {
    const std::uint64_t tag = tag_of(hash_clause(keys_, clause));
    Slot* slot = find(tag, clause.data(), clause.size(), true);
    if (slot->tag != 0) return false;
    slot->tag = tag;
    slot->clause = static_cast<Clause&&>(clause);
    ++size_;
    return true;
  }

  // Adds an exact-size copy of literals[0..n) unless an equal clause is a member.
  bool insert_copy(const std::int32_t* literals, std::size_t n) {
    const std::uint64_t tag = tag_of(hash_clause(keys_, literals, n));
    Slot* slot = find(tag, literals, n, true);
    if (slot->tag != 0) return false;
    slot->tag = tag;
    slot->clause = Clause::from(literals, n);
    ++size_;
    return true;
  }

  bool contains(const Clause& clause) const {
    if (size_ == 0) return false;
    const std::uint64_t tag = tag_of(hash_clause(keys_, clause));
    return const_cast<ClauseSet*>(this)->find(tag, clause.data(), clause.size(), false)->tag != 0;
  }

  // Calls f(const Clause&) for every member, in table order.
  template <typename F> void for_each(F&& f) const {
    for (const Slot& slot : slots_)
      if (slot.tag != 0) f(slot.clause);
  }

  // Releases every member; the table keeps its room.
  void clear() {
    for (Slot& slot : slots_) {
      if (slot.tag != 0) {
        slot.tag = 0;
        slot.clause = Clause();
      }
    }
    size_ = 0;
  }

private:
  struct Slot {
    std::uint64_t tag = 0; // 0: empty; otherwise the hash with its top bit set
    Clause clause;
  };

  static std::uint64_t tag_of(std::uint64_t hash) { return hash | (1ull << 63); }

  static bool same(const Clause& a, const std::int32_t* literals, std::size_t n) {
    return a.size() == n && (n == 0 || std::memcmp(a.data(), literals, n * sizeof(*literals)) == 0);
  }

  // The slot holding an equal clause, or the empty slot where it would go (after growing the
  // table first when `for_insert` and the table would pass 7/8 full). The table is never full.
  Slot* find(std::uint64_t tag, const std::int32_t* literals, std::size_t n, bool for_insert) {
    if (for_insert && (slots_.size() == 0 || (size_ + 1) * 8 > slots_.size() * 7)) grow();
    Slot* table = slots_.data();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      Slot* slot = table + i;
      if (slot->tag == 0) return slot;
      if (slot->tag == tag && same(slot->clause, literals, n)) return slot;
    }
  }

  void grow() {
    const std::size_t room = slots_.size() == 0 ? 8 : slots_.size() * 2;
    Vec<Slot> bigger = Vec<Slot>::with_capacity(room);
    for (std::size_t i = 0; i < room; ++i)
      bigger.emplace();
    const std::size_t mask = room - 1;
    for (Slot& slot : slots_) {
      if (slot.tag == 0) continue;
      std::size_t i = slot.tag & mask;
      while (bigger[i].tag != 0)
        i = (i + 1) & mask;
      bigger[i].tag = slot.tag;
      bigger[i].clause = static_cast<Clause&&>(slot.clause);
    }
    slots_ = static_cast<Vec<Slot>&&>(bigger);
  }

  HashKeys keys_;
  Vec<Slot> slots_;
  std::size_t size_ = 0;
};

} // namespace kel::hashing
