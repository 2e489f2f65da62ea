/*
 * Builds the inputs the hardening tests share. Clause sets become challenges, each built on first
 * use and then reused; a text becomes a record over a host-allocated block; and a callback copies
 * each delivered solution into the Deliveries that the caller passes as context.
 */
#include "tests/hardening/host_calls.h"

#include <cstring>
#include <random>

namespace kel::hardening {

// Rejection sampling: the assignment is drawn first, and clauses it fails are discarded. The order
// of draws fixes the instance for a seed, so changing it also changes restarting_challenge. n must
// be nonzero when m is.
std::vector<std::vector<std::int32_t>> planted_clauses(std::uint64_t seed, std::uint64_t n,
                                                       std::uint64_t m) {
  std::mt19937_64 random(seed);
  std::vector<bool> planted(n);
  for (std::uint64_t v = 0; v < n; ++v)
    planted[v] = random() & 1;
  std::vector<std::vector<std::int32_t>> clauses;
  while (clauses.size() < m) {
    std::vector<std::int32_t> clause;
    bool satisfied = false;
    for (int j = 0; j < 3; ++j) {
      auto v = static_cast<std::int32_t>(random() % n);
      bool positive = random() & 1;
      satisfied |= planted[v] == positive;
      // Literals count from 1 because 0 has no sign: v = 0 gives 1 or -1.
      clause.push_back(positive ? v + 1 : -(v + 1));
    }
    if (satisfied) clauses.push_back(clause);
  }
  return clauses;
}

HostAllocatedText HostAllocatedText::from(std::string_view text) {
  HostAllocatedText t;
  t.record.capacity = text.size();
  t.record.len = text.size();
  // An empty text gets no block, only a non-null placeholder that must not be dereferenced.
  t.record.ptr = reinterpret_cast<std::uint8_t*>(1);
  if (!text.empty()) {
    t.record.ptr = static_cast<std::uint8_t*>(__kel_alloc(text.size(), 1));
    if (t.record.ptr == nullptr) __kel_alloc_error(text.size(), 1);
    std::memcpy(t.record.ptr, text.data(), text.size());
  }
  return t;
}

namespace {

kel_error* keep(void* context, const kel_solution* solution) {
  auto* d = static_cast<Deliveries*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  std::vector<std::uint8_t> copy(bytes, bytes + solution->variables.len);
  // Must precede the move below, which empties copy.
  if (d->count == 0) d->first = copy;
  d->last = std::move(copy);
  d->count += 1;
  return nullptr;
}

constexpr kel_callable_vtable kKeepTable{{nullptr, nullptr, nullptr, nullptr, nullptr}, keep};

} // namespace

const kel_callable_vtable& Deliveries::table() {
  return kKeepTable;
}

// With 1 true and 2 false, {2, 3, -1} forces 3, and {-7, -3} then makes 7 false.
const test::TestChallenge& preprocessed_challenge() {
  // Units force 1, 2, 4 and 5; each longer clause is then satisfied or shrinks to a unit.
  static const test::TestChallenge c(
      {{1}, {-2}, {2, 3, -1}, {4}, {-4, 5}, {-5, 6, 2}, {3, 6, 7}, {-7, -3}}, 8, 0x5eed);
  return c;
}

const test::TestChallenge& restarting_challenge() {
  // The search restarts once, after 385 steps (35 per variable), and solves it at step 398.
  static const test::TestChallenge c(planted_clauses(190, 11, 55), 11, 0);
  return c;
}

} // namespace kel::hardening
