#include "kel-algorithms/src/hashing/learned_clauses.h"
#include "kel-algorithms/src/hashing/siphash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace kel::hashing {
namespace {

using Literals = std::vector<std::int32_t>;

constexpr std::int32_t kLowest = INT32_MIN + 1;
constexpr std::int32_t kHighest = INT32_MAX;

// How the caller hashes its clause: as the set defines it, or degenerate, so that every member
// collides and only the confirmation with contains() tells them apart.
enum class Hashing { kSum, kConstant, kLength };

// The search's side of record(): the clause it holds now, the literals toggled since its last
// recording, and its running hash.
class Caller {
public:
  Caller(const LearnedClauses& set, Hashing hashing) : set_(set), hashing_(hashing) {}

  void toggle(std::int32_t literal) {
    if (clause_.erase(literal) != 0) {
      hash_ -= set_.literal_hash(literal);
    } else {
      clause_.insert(literal);
      hash_ += set_.literal_hash(literal);
    }
    if (changed_.erase(literal) == 0) changed_.insert(literal);
  }
  void become(const Literals& target) {
    std::vector<std::int32_t> differences;
    std::set_symmetric_difference(clause_.begin(), clause_.end(), target.begin(), target.end(),
                                  std::back_inserter(differences));
    for (std::int32_t l : differences)
      toggle(l);
  }
  // After the set's clear(), the next changes are taken against the empty clause.
  void restart_changes() { changed_ = clause_; }

  bool record(LearnedClauses& set) {
    const Literals changed(changed_.begin(), changed_.end());
    changed_.clear();
    contains_calls_ = 0;
    const std::uint64_t hash = hashing_ == Hashing::kSum      ? hash_
                               : hashing_ == Hashing::kLength ? clause_.size()
                                                              : 12345;
    return set.record(changed.data(), changed.size(), clause_.size(), hash, [&](std::int32_t l) {
      ++contains_calls_;
      return clause_.count(l) != 0;
    });
  }

  const std::set<std::int32_t>& clause() const { return clause_; }
  Literals literals() const { return Literals(clause_.begin(), clause_.end()); }
  std::size_t changed_count() const { return changed_.size(); }
  std::size_t contains_calls() const { return contains_calls_; }

private:
  const LearnedClauses& set_;
  Hashing hashing_;
  std::set<std::int32_t> clause_;
  std::set<std::int32_t> changed_;
  std::uint64_t hash_ = 0;
  std::size_t contains_calls_ = 0;
};

// A set of clauses in the order they were first recorded.
struct Model {
  std::set<Literals> members;
  std::vector<Literals> order;
  std::uint64_t literal_total = 0;

  bool record(const std::set<std::int32_t>& clause) {
    Literals c(clause.begin(), clause.end());
    if (!members.insert(c).second) return false;
    literal_total += c.size();
    order.push_back(c);
    return true;
  }
  void clear() { *this = Model{}; }
};

std::vector<Literals> members_of(const LearnedClauses& set) {
  std::vector<Literals> out;
  set.for_each([&](satisfiability::Clause&& c) {
    EXPECT_EQ(c.capacity(), c.size());
    out.emplace_back(c.begin(), c.end());
  });
  std::vector<Literals> viewed;
  set.for_each_literals(
      [&](const std::int32_t* l, std::size_t n) { viewed.emplace_back(l, l + n); });
  EXPECT_EQ(viewed, out);
  return out;
}

TEST(LearnedClauses, SuccessiveSetsTakeKeysDifferingByOneInK0) {
  const HashKeys before = take_hash_keys();
  LearnedClauses a;
  LearnedClauses b;
  EXPECT_EQ(a.keys().k0, before.k0 + 1);
  EXPECT_EQ(b.keys().k0, before.k0 + 2);
  EXPECT_EQ(a.keys().k1, before.k1);
  EXPECT_EQ(b.keys().k1, before.k1);
  const LearnedClauses fixed(HashKeys{7, 9});
  EXPECT_EQ(fixed.keys().k0, 7u);
  EXPECT_EQ(fixed.keys().k1, 9u);
}

// A literal's hash is SipHash-1-3 of its 4 little-endian bytes under the set's keys; a clause's
// is the sum of its literals' (so any order of the same literals gives it).
TEST(LearnedClauses, HashesLiteralsWithSipHashAndClausesAsTheirSum) {
  const HashKeys keys{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
  const LearnedClauses set(keys);
  const LearnedClauses other(HashKeys{keys.k0 + 1, keys.k1});
  const Literals literals = {1, -1, 2, 0x01020304, -0x01020304, kLowest, kHighest};
  std::uint64_t sum = 0;
  for (std::int32_t l : literals) {
    const std::uint32_t u = static_cast<std::uint32_t>(l);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                   static_cast<std::uint8_t>(u >> 16),
                                   static_cast<std::uint8_t>(u >> 24)};
    EXPECT_EQ(set.literal_hash(l), (siphash<1, 3>(keys.k0, keys.k1, bytes, 4))) << l;
    EXPECT_NE(set.literal_hash(l), other.literal_hash(l)) << l;
    sum += set.literal_hash(l);
  }
  EXPECT_EQ(set.clause_hash(literals.data(), literals.size()), sum);
  const Literals reversed(literals.rbegin(), literals.rend());
  EXPECT_EQ(set.clause_hash(reversed.data(), reversed.size()), sum);
  EXPECT_EQ(set.clause_hash(nullptr, 0), 0u);
}

// Consecutive recordings given as whole clauses: what record() returns for each, and the members
// handed out afterwards, in first-recording order.
TEST(LearnedClauses, MembersAreWholeClausesInFirstRecordingOrder) {
  const struct {
    Literals clause;
    bool added;
  } steps[] = {
      {{}, true},  // the empty clause, from the empty clause: no changes at all
      {{}, false}, // unchanged: the previous recording again
      {{5}, true}, // one literal joins
      {{-2, 5}, true},
      {{5}, false}, // back to an earlier member
      {{-2, 5}, false},
      {{}, false},
      {{-2}, true},
      {{kLowest, -2, 5, kHighest}, true},
      {{kLowest, kHighest}, true},
      {{kLowest, -2, 5, kHighest}, false},
      {{kHighest}, true},
      {{kHighest}, false},
  };
  LearnedClauses set(HashKeys{1, 2});
  Caller caller(set, Hashing::kSum);
  Model model;
  for (const auto& s : steps) {
    caller.become(s.clause);
    const bool unchanged = caller.changed_count() == 0;
    EXPECT_EQ(caller.record(set), s.added) << ::testing::PrintToString(s.clause);
    EXPECT_EQ(model.record(caller.clause()), s.added);
    // contains() only confirms a match: once per literal of a duplicate, never otherwise.
    EXPECT_EQ(caller.contains_calls(), s.added || unchanged ? 0 : s.clause.size());
  }
  EXPECT_EQ(set.size(), model.order.size());
  EXPECT_EQ(set.recordings(), std::size(steps));
  EXPECT_EQ(set.literal_total(), model.literal_total);
  EXPECT_EQ(members_of(set), model.order);
}

struct Scenario {
  const char* name;
  std::int32_t variables;   // literals are drawn from -variables..variables, 0 excluded
  std::size_t start_length; // literals the caller's clause starts with
  std::size_t steps;        // recordings
  unsigned most_toggles;    // per step, 0..most_toggles literals toggle
  std::size_t clear_every;  // a clear() after so many recordings (0: never)
  std::size_t jump_every;   // the caller returns to an earlier clause about this often (0: never)
  Hashing hashing;
};

// Randomized recordings against the model: what each record() returns, the counts, and the
// members with their order at the end of each phase.
TEST(LearnedClauses, RecordsLikeAPlainSetOfClauses) {
  const Scenario scenarios[] = {
      {"short clauses, many duplicates", 5, 0, 3000, 3, 700, 0, Hashing::kSum},
      {"short clauses, all hashes equal", 5, 0, 1500, 3, 400, 0, Hashing::kConstant},
      {"long clauses, many keyframes", 3000, 1000, 1500, 8, 0, 0, Hashing::kSum},
      {"long clauses returning to earlier ones", 2000, 600, 2000, 6, 0, 7, Hashing::kSum},
      {"long clauses returning, across clears", 2000, 600, 2000, 12, 650, 5, Hashing::kSum},
      {"returning, hashes by length only", 300, 100, 800, 4, 0, 4, Hashing::kLength},
      {"wide literals, sparse", 1 << 30, 50, 600, 5, 250, 6, Hashing::kSum},
  };
  std::mt19937_64 rng(20261222);
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    LearnedClauses set(HashKeys{rng(), rng()});
    Caller caller(set, sc.hashing);
    Model model;
    auto draw_literal = [&] {
      const std::int32_t v = 1 + static_cast<std::int32_t>(rng() % sc.variables);
      return rng() % 2 ? v : -v;
    };
    while (caller.clause().size() < sc.start_length) {
      const std::int32_t l = draw_literal();
      if (!caller.clause().count(l)) caller.toggle(l);
    }
    std::vector<Literals> earlier;
    for (std::size_t step = 1; step <= sc.steps; ++step) {
      if (sc.jump_every != 0 && !earlier.empty() && rng() % sc.jump_every == 0) {
        caller.become(earlier[rng() % earlier.size()]);
      } else {
        // Toggles that keep the length near where it started.
        const unsigned toggles = static_cast<unsigned>(rng() % (sc.most_toggles + 1));
        for (unsigned t = 0; t < toggles; ++t) {
          const std::int32_t l = draw_literal();
          if (caller.clause().size() > sc.start_length + 20 && !caller.clause().count(l)) continue;
          caller.toggle(l);
        }
      }
      if (rng() % 16 == 0) earlier.push_back(caller.literals());
      const bool added = caller.record(set);
      ASSERT_EQ(added, model.record(caller.clause())) << "step " << step;
      ASSERT_EQ(set.size(), model.order.size());
      ASSERT_EQ(set.literal_total(), model.literal_total);
      if (sc.clear_every != 0 && step % sc.clear_every == 0) {
        ASSERT_EQ(members_of(set), model.order);
        set.clear();
        model.clear();
        caller.restart_changes();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_EQ(set.literal_total(), 0u);
        EXPECT_EQ(set.recordings(), 0u);
        EXPECT_TRUE(members_of(set).empty());
      }
    }
    EXPECT_EQ(members_of(set), model.order);
  }
}

// Long clauses a few literals apart, then every one of them again: each is
// found as a duplicate, decoded from its keyframe and the diffs after it, and the store stays
// far below a byte a recorded literal.
TEST(LearnedClauses, DecodesAnyRecordingAcrossKeyframesAndStoresFewBytes) {
  LearnedClauses set(HashKeys{3, 4});
  Caller caller(set, Hashing::kSum);
  std::mt19937_64 rng(5);
  constexpr std::int32_t kVariables = 10000;
  auto draw_literal = [&] {
    const std::int32_t v = 1 + static_cast<std::int32_t>(rng() % kVariables);
    return rng() % 2 ? v : -v;
  };
  while (caller.clause().size() < 5000)
    caller.toggle(draw_literal());
  std::vector<Literals> seen;
  std::uint64_t recorded = 0;
  for (int step = 0; step < 1200; ++step) {
    // 20 changes, balanced: 10 literals leave, 10 join.
    for (int left = 0, joined = 0; left < 10 || joined < 10;) {
      const std::int32_t l = draw_literal();
      int& count = caller.clause().count(l) ? left : joined;
      if (count == 10) continue;
      caller.toggle(l);
      ++count;
    }
    ASSERT_TRUE(caller.record(set));
    seen.push_back(caller.literals());
    recorded += caller.clause().size();
  }
  EXPECT_EQ(set.literal_total(), recorded);
  EXPECT_LT(static_cast<double>(set.stored_bytes()) / static_cast<double>(recorded), 0.05);

  // All of them backwards, a few changes apart, then some at random, far apart.
  std::vector<std::size_t> again;
  for (std::size_t i = seen.size(); i-- > 0;)
    again.push_back(i);
  for (int i = 0; i < 200; ++i)
    again.push_back(rng() % seen.size());
  for (std::size_t i : again) {
    caller.become(seen[i]);
    const bool unchanged = caller.changed_count() == 0;
    ASSERT_FALSE(caller.record(set)) << "recording " << i;
    EXPECT_EQ(caller.contains_calls(), unchanged ? 0 : seen[i].size());
  }
  EXPECT_EQ(set.size(), seen.size());
  EXPECT_EQ(members_of(set), seen);
}

// clear() forgets the members and their records and releases the arena; the table's room
// stays, and a clause recorded before is new again.
TEST(LearnedClauses, ClearKeepsOnlyTheTable) {
  LearnedClauses set(HashKeys{8, 9});
  Caller caller(set, Hashing::kSum);
  for (std::int32_t i = 1; i <= 100; ++i) {
    caller.toggle(i);
    ASSERT_TRUE(caller.record(set));
  }
  const std::size_t before = set.stored_bytes();
  set.clear();
  caller.restart_changes();
  EXPECT_EQ(set.size(), 0u);
  EXPECT_LT(set.stored_bytes(), before);
  EXPECT_GE(set.stored_bytes(), 100 * 16u); // a slot for each former member at least
  EXPECT_EQ(set.scratch_bytes(), 0u);
  EXPECT_TRUE(caller.record(set));
  EXPECT_FALSE(caller.record(set));
  EXPECT_EQ(members_of(set), std::vector<Literals>{caller.literals()});
}

// Changes that cannot be the caller's clause against its previous recording fail.
TEST(LearnedClauses, RejectsChangesThatContradictTheLength) {
  const struct {
    const char* what;
    Literals before; // recorded first (whole, from the empty clause)
    Literals changed;
    std::uint64_t length;
  } cases[] = {
      {"not ascending", {}, {2, 1}, 2},
      {"a repeat", {}, {1, 1}, 2},
      {"first recording longer than its changes", {}, {1}, 3},
      {"first recording shorter than its changes", {}, {1, 2}, 0},
      {"wrong parity", {1, 2}, {3}, 2},
      {"moves too far", {1, 2}, {3}, 0},
      {"unchanged but another length", {1, 2}, {}, 1},
  };
  for (const auto& c : cases) {
    LearnedClauses set(HashKeys{1, 1});
    const auto no = [](std::int32_t) { return false; };
    if (!c.before.empty())
      ASSERT_TRUE(set.record(c.before.data(), c.before.size(), c.before.size(),
                             set.clause_hash(c.before.data(), c.before.size()), no));
    EXPECT_THROW(set.record(c.changed.data(), c.changed.size(), c.length, 0, no), Failure)
        << c.what;
  }
}

} // namespace
} // namespace kel::hashing
