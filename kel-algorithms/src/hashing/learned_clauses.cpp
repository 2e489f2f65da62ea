#include "kel-algorithms/src/hashing/learned_clauses.h"

#include <cstdint>
#include <utility>

namespace kel::hashing {

using namespace learned_detail;
using namespace varint;

namespace {

// Writes ascending literals in the record form: the first zigzag-coded, each next as its gap
// minus 1, all modulo 2^32.
class LiteralWriter {
public:
  explicit LiteralWriter(std::uint8_t* to) : to_(to) {}
  void put(std::int32_t literal) {
    const std::uint32_t value = static_cast<std::uint32_t>(literal);
    put_varint(to_, written_ == 0 ? zigzag32(value) : value - previous_ - 1);
    previous_ = value;
    ++written_;
  }
  std::uint8_t* position() const { return to_; }
  std::uint64_t written() const { return written_; }

private:
  std::uint8_t* to_;
  std::uint32_t previous_ = 0;
  std::uint64_t written_ = 0;
};

[[noreturn]] void fail_mismatch() {
  fail("learned clause: its changes do not match its length");
}

} // namespace

void LearnedClauses::check_changes(const std::int32_t* changed, std::size_t n,
                                   std::uint64_t length) const {
  for (std::size_t i = 1; i < n; ++i)
    if (changed[i - 1] >= changed[i]) fail("learned clause: changes not ascending");
  // Each change moves the length by one: |length - previous| <= n, with n's parity.
  const std::uint64_t previous = recordings_ == 0 ? 0 : last_length_;
  const std::uint64_t moved = length >= previous ? length - previous : previous - length;
  if (moved > n || ((n - moved) & 1) != 0) fail_mismatch();
}

std::size_t LearnedClauses::append(const std::int32_t* changed, std::size_t n, std::uint64_t length,
                                   bool member) {
  if (n > SIZE_MAX / 2 / kMaxVarint32 || length > SIZE_MAX / 2 / kMaxVarint32)
    fail("capacity overflow");
  const std::size_t at = arena_.size();
  // A keyframe when the diffs since the last one would outgrow the clause: then decoding any
  // record reads about its length in diff literals at most, and the keyframe's cost is covered
  // by the diff literals before it.
  if (recordings_ == 0 || since_keyframe_ + n > length) {
    append_keyframe(changed, n, length, member);
    since_keyframe_ = 0;
  } else {
    append_diff(changed, n, length, member);
    since_keyframe_ += n;
  }
  last_record_ = at;
  last_length_ = length;
  ++recordings_;
  return at;
}

void LearnedClauses::append_keyframe(const std::int32_t* changed, std::size_t n,
                                     std::uint64_t length, bool member) {
  // The clause is the previous recording with `changed` applied: its keyframe, merged with the
  // diffs since then and `changed`.
  Keyframe base{0, 0, 0};
  if (recordings_ != 0) {
    base = gather(last_record_);
  } else {
    changes_.clear();
  }
  changes_.extend_from(changed, n);
  reduce_changes();

  make_room(kMaxVarint64 + length * kMaxVarint32);
  const std::size_t at = arena_.size();
  std::uint8_t* const first = arena_.extend_uninitialized(kMaxVarint64 + length * kMaxVarint32);
  std::uint8_t* to = first;
  put_varint(to, (length << 2) | kKeyframe | (member ? kMember : 0));
  LiteralWriter writer(to);
  LiteralReader old(arena_.data() + base.literals, base.count);
  ArrayReader changes(changes_.data(), changes_.size());
  merge_differences(old, changes, [&](std::int32_t literal) {
    if (writer.written() == length) fail_mismatch();
    writer.put(literal);
    return true;
  });
  if (writer.written() != length) fail_mismatch();
  arena_.truncate(at + static_cast<std::size_t>(writer.position() - first));
}

void LearnedClauses::append_diff(const std::int32_t* changed, std::size_t n, std::uint64_t length,
                                 bool member) {
  const std::size_t most = 3 * kMaxVarint64 + n * kMaxVarint32;
  make_room(most);
  const std::size_t at = arena_.size();
  std::uint8_t* const first = arena_.extend_uninitialized(most);
  std::uint8_t* to = first;
  put_varint(to, (static_cast<std::uint64_t>(n) << 2) | (member ? kMember : 0));
  put_varint(to, zigzag64(length - last_length_));
  put_varint(to, at - last_record_);
  LiteralWriter writer(to);
  for (std::size_t i = 0; i < n; ++i)
    writer.put(changed[i]);
  arena_.truncate(at + static_cast<std::size_t>(writer.position() - first));
}

// Walks back from `record` to its keyframe, collecting the diff records' literals in changes_.
LearnedClauses::Keyframe LearnedClauses::gather(std::size_t record) {
  changes_.clear();
  const std::uint8_t* const arena = arena_.data();
  std::uint64_t moved = 0; // the length's change since the keyframe, modulo 2^64
  for (std::size_t at = record;;) {
    const std::uint8_t* p = arena + at;
    const std::uint64_t head = get_varint(p);
    const std::uint64_t count = head >> 2;
    if (head & kKeyframe)
      return Keyframe{static_cast<std::size_t>(p - arena), count, count + moved};
    moved += unzigzag64(get_varint(p));
    const std::uint64_t back = get_varint(p);
    std::int32_t* out = changes_.extend_uninitialized(count);
    for (LiteralReader in(p, count); !in.empty(); in.pop())
      *out++ = in.front();
    at -= back;
  }
}

// A radix sort, least significant byte first: one counting pass, then a scatter pass a byte,
// skipping a byte that every literal shares. Short lists are sorted by insertion.
void LearnedClauses::reduce_changes() {
  const std::size_t n = changes_.size();
  std::int32_t* literals = changes_.data();
  if (n <= 32) {
    for (std::size_t i = 1; i < n; ++i) {
      const std::int32_t l = literals[i];
      std::size_t j = i;
      for (; j > 0 && literals[j - 1] > l; --j)
        literals[j] = literals[j - 1];
      literals[j] = l;
    }
  } else {
    // Keys in unsigned order: the distance from the lowest literal, so that the high bytes of
    // a narrow range are all zero and their passes skipped.
    std::int32_t lowest = literals[0];
    for (std::size_t i = 1; i < n; ++i)
      lowest = literals[i] < lowest ? literals[i] : lowest;
    auto key = [base = static_cast<std::uint32_t>(lowest)](std::int32_t l) {
      return static_cast<std::uint32_t>(l) - base;
    };
    std::size_t counts[4][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t k = key(literals[i]);
      ++counts[0][k & 0xFF];
      ++counts[1][(k >> 8) & 0xFF];
      ++counts[2][(k >> 16) & 0xFF];
      ++counts[3][k >> 24];
    }
    sorted_.clear();
    std::int32_t* other = sorted_.extend_uninitialized(n);
    for (unsigned pass = 0; pass < 4; ++pass) {
      std::size_t* const count = counts[pass];
      const unsigned shift = 8 * pass;
      if (count[(key(literals[0]) >> shift) & 0xFF] == n) continue;
      std::size_t next = 0;
      for (unsigned b = 0; b < 256; ++b) {
        const std::size_t c = count[b];
        count[b] = next;
        next += c;
      }
      for (std::size_t i = 0; i < n; ++i)
        other[count[(key(literals[i]) >> shift) & 0xFF]++] = literals[i];
      std::int32_t* const t = literals;
      literals = other;
      other = t;
    }
    if (literals != changes_.data()) std::swap(changes_, sorted_);
  }
  // Equal literals are now neighbours; each pair cancels.
  literals = changes_.data();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n;) {
    if (i + 1 < n && literals[i] == literals[i + 1]) {
      i += 2;
    } else {
      literals[kept++] = literals[i++];
    }
  }
  changes_.truncate(kept);
}

void LearnedClauses::make_room(std::size_t bytes) {
  const std::size_t spare = arena_.capacity() - arena_.size();
  if (spare >= bytes) return;
  const std::size_t half = arena_.capacity() / 2 < 256 ? 256 : arena_.capacity() / 2;
  arena_.reserve_exact(spare + (bytes - spare > half ? bytes - spare : half));
}

void LearnedClauses::grow() {
  const std::size_t room = slots_.size() == 0 ? 16 : slots_.size() * 2;
  Vec<Slot> bigger = Vec<Slot>::zeroed(room);
  Slot* table = bigger.data();
  const std::size_t mask = room - 1;
  for (const Slot& slot : slots_) {
    if (slot.record == 0) continue;
    std::size_t i = slot.hash & mask;
    while (table[i].record != 0)
      i = (i + 1) & mask;
    table[i] = slot;
  }
  slots_ = std::move(bigger);
}

void LearnedClauses::clear() {
  for (Slot& slot : slots_)
    slot = Slot{};
  arena_ = Vec<std::uint8_t>();
  changes_ = Vec<std::int32_t>();
  sorted_ = Vec<std::int32_t>();
  size_ = 0;
  literal_total_ = 0;
  recordings_ = 0;
  last_record_ = 0;
  last_length_ = 0;
  since_keyframe_ = 0;
}

LearnedClauses::Reader::Reader(const LearnedClauses& set)
    : at_(set.arena_.data()), end_(set.arena_.data() + set.arena_.size()) {}

bool LearnedClauses::Reader::next() {
  if (at_ == end_) return false;
  const std::uint64_t head = get_varint(at_);
  const std::uint64_t count = head >> 2;
  member_ = (head & kMember) != 0;
  if (head & kKeyframe) {
    clause_.clear();
    std::int32_t* out = clause_.extend_uninitialized(count);
    LiteralReader in(at_, count);
    for (; !in.empty(); in.pop())
      *out++ = in.front();
    at_ = in.position();
    return true;
  }
  const std::uint64_t moved = unzigzag64(get_varint(at_));
  get_varint(at_); // the way back, not needed going forward
  const std::size_t length = clause_.size() + moved;
  next_.clear();
  std::int32_t* out = next_.extend_uninitialized(length);
  std::size_t written = 0;
  ArrayReader old(clause_.data(), clause_.size());
  LiteralReader in(at_, count);
  merge_differences(old, in, [&](std::int32_t literal) {
    if (written == length) fail_mismatch();
    out[written++] = literal;
    return true;
  });
  if (written != length) fail_mismatch();
  at_ = in.position();
  std::swap(clause_, next_);
  return true;
}

} // namespace kel::hashing
