// learned_clauses_bench [--variables N] [--length L] [--recordings R] [--callgrind]
//
// The learned-clause store on a synthetic sequence shaped like the search's on large instances
// (defaults: N = 10^6 variables, clauses of about L = 112,000 literals over the 2N + 1 literal
// slots, R = 10^5 recordings): each recording is 13 to 53 literals (33 on average) away from the
// one before, about half of them joining and half leaving. The caller's side is what the search
// keeps: a bitset of its clause, the sorted changes since its last recording, the running hash.
//
// Prints the bytes stored per recorded literal, nanoseconds per recording, and with --callgrind
// the instructions per recording (this program run again under callgrind, counting the store's
// own calls only). The caller's share, hashing its changes with literal_hash, is counted apart.
// A store that kept every recording whole would take about a byte a literal (gap codes) and
// hash the whole clause each time; this one stores and hashes the changes.
#include "bench/callgrind_totals.h"
#include "bench/command_line.h"
#include "kel-algorithms/src/hashing/learned_clauses.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using kel::hashing::HashKeys;
using kel::hashing::LearnedClauses;

namespace {

using kel::bench::self_path;

using Clock = std::chrono::steady_clock;

struct Options {
  std::uint64_t variables = 1000000;
  std::uint64_t length = 112000;
  std::uint64_t recordings = 100000;
};

constexpr HashKeys kKeys{0x243F6A8885A308D3ull, 0x13198A2E03707344ull};

// The search's learned clause as it moves: a bitset over the literal slots (literal l at l + N)
// and a list of its literals for drawing leavers.
class Sequence {
public:
  explicit Sequence(const Options& o)
      : n_(static_cast<std::int64_t>(o.variables)), target_(o.length),
        bits_((2 * o.variables + 1 + 63) / 64), where_(2 * o.variables + 1, kAbsent) {
    while (members_.size() < target_)
      join(draw());
  }

  // Moves to the next recording; `changed` gets the sorted changes, `joined` whether each
  // joined.
  void next(std::vector<std::int32_t>& changed, std::vector<std::uint8_t>& joined) {
    const unsigned k = 13 + static_cast<unsigned>(rng_() % 41);
    unsigned leave = k / 2;
    if (members_.size() > target_ + 200) leave = k;
    if (members_.size() + 200 < target_) leave = 0;
    touched_.clear();
    for (unsigned i = 0; i < leave; ++i) {
      const std::int32_t l = members_[rng_() % members_.size()];
      leave_literal(l);
      touched_.push_back(l);
    }
    for (unsigned i = leave; i < k;) {
      const std::int32_t l = draw();
      if (contains(l) || std::find(touched_.begin(), touched_.end(), l) != touched_.end()) continue;
      join(l);
      touched_.push_back(l);
      ++i;
    }
    std::sort(touched_.begin(), touched_.end());
    changed = touched_;
    joined.resize(changed.size());
    for (std::size_t i = 0; i < changed.size(); ++i)
      joined[i] = contains(changed[i]);
  }

  bool contains(std::int32_t l) const {
    const std::uint64_t slot = static_cast<std::uint64_t>(l + n_);
    return (bits_[slot / 64] >> (slot % 64)) & 1;
  }
  std::uint64_t length() const { return members_.size(); }
  const std::vector<std::int32_t>& members() const { return members_; }

private:
  static constexpr std::uint32_t kAbsent = ~0u;

  std::int32_t draw() {
    const std::int64_t v = 1 + static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n_));
    return static_cast<std::int32_t>(rng_() & 1 ? v : -v);
  }
  void join(std::int32_t l) {
    const std::uint64_t slot = static_cast<std::uint64_t>(l + n_);
    if (where_[slot] != kAbsent) return;
    where_[slot] = static_cast<std::uint32_t>(members_.size());
    members_.push_back(l);
    bits_[slot / 64] |= 1ull << (slot % 64);
  }
  void leave_literal(std::int32_t l) {
    const std::uint64_t slot = static_cast<std::uint64_t>(l + n_);
    const std::uint32_t at = where_[slot];
    const std::int32_t last = members_.back();
    members_[at] = last;
    where_[static_cast<std::uint64_t>(last + n_)] = at;
    members_.pop_back();
    where_[slot] = kAbsent;
    bits_[slot / 64] &= ~(1ull << (slot % 64));
  }

  std::int64_t n_;
  std::uint64_t target_;
  std::mt19937_64 rng_{0x5EED};
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> where_;
  std::vector<std::int32_t> members_;
  std::vector<std::int32_t> touched_;
};

} // namespace

// The calls that callgrind counts (--toggle-collect=kel_bench_*).
extern "C" {
__attribute__((noinline)) std::uint64_t kel_bench_hash_changes(const LearnedClauses* set,
                                                               const std::int32_t* changed,
                                                               const std::uint8_t* joined,
                                                               std::size_t n, std::uint64_t hash) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t h = set->literal_hash(changed[i]);
    hash = joined[i] ? hash + h : hash - h;
  }
  return hash;
}

__attribute__((noinline)) bool kel_bench_record(LearnedClauses* set, const std::int32_t* changed,
                                                std::size_t n, std::uint64_t length,
                                                std::uint64_t hash, const Sequence* clause) {
  return set->record(changed, n, length, hash,
                     [clause](std::int32_t l) { return clause->contains(l); });
}
}

namespace {

struct Figures {
  std::uint64_t recordings = 0;
  std::uint64_t literals = 0; // recorded, over all recordings
  std::uint64_t changes = 0;
  std::size_t stored_bytes = 0;
  std::size_t scratch_bytes = 0;
  double store_seconds = 0;
  double caller_seconds = 0;
};

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

Figures run_learned(const Options& o) {
  Sequence clause(o);
  LearnedClauses set(kKeys);
  std::uint64_t hash = set.clause_hash(clause.members().data(), clause.members().size());
  // The first recording is the whole clause, from the empty one.
  std::vector<std::int32_t> changed(clause.members());
  std::sort(changed.begin(), changed.end());
  std::vector<std::uint8_t> joined;
  Figures f;
  for (std::uint64_t r = 0; r < o.recordings; ++r) {
    if (r != 0) {
      clause.next(changed, joined);
      const auto t = Clock::now();
      hash = kel_bench_hash_changes(&set, changed.data(), joined.data(), changed.size(), hash);
      f.caller_seconds += since(t);
    }
    const auto t = Clock::now();
    if (!kel_bench_record(&set, changed.data(), changed.size(), clause.length(), hash, &clause)) {
      std::fprintf(stderr, "learned_clauses_bench: recording %llu was not new\n",
                   static_cast<unsigned long long>(r));
      std::exit(1);
    }
    f.store_seconds += since(t);
    f.literals += clause.length();
    f.changes += changed.size();
  }
  f.recordings = o.recordings;
  f.stored_bytes = set.stored_bytes();
  f.scratch_bytes = set.scratch_bytes();
  return f;
}

// Instructions of the calls matching `function` over one run of the store (this program again,
// under callgrind).
std::optional<double> instructions(const Options& o, const char* function) {
  const std::string out = "/tmp/kel-learned-callgrind." + std::to_string(getpid());
  const std::string command =
      "valgrind --tool=callgrind --toggle-collect=" + std::string(function) +
      " --callgrind-out-file=" + out + " " + self_path() + " --one --variables " +
      std::to_string(o.variables) + " --length " + std::to_string(o.length) + " --recordings " +
      std::to_string(o.recordings) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return kel::bench::callgrind_total(out);
}

void print_row(const char* name, const Figures& f, std::optional<double> store_ir,
               std::optional<double> caller_ir) {
  const double r = static_cast<double>(f.recordings);
  std::printf("%-15s %10llu %10.0f %8.1f %14.6f %12.1f %10.0f %10.0f", name,
              static_cast<unsigned long long>(f.recordings), static_cast<double>(f.literals) / r,
              static_cast<double>(f.changes) / r,
              static_cast<double>(f.stored_bytes) / static_cast<double>(f.literals),
              static_cast<double>(f.stored_bytes) / r, f.store_seconds * 1e9 / r,
              f.caller_seconds * 1e9 / r);
  if (store_ir) std::printf(" %12.0f", *store_ir / r);
  if (caller_ir) std::printf(" %12.0f", *caller_ir / r);
  std::printf("\n");
}

bool parse(int argc, char** argv, int from, Options& o, bool& callgrind) {
  for (int i = from; i < argc; ++i) {
    if (std::strcmp(argv[i], "--callgrind") == 0) {
      callgrind = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const std::uint64_t v = std::strtoull(argv[i + 1], &end, 10);
    if (end == argv[i + 1] || *end != '\0' || v == 0) return false;
    if (std::strcmp(argv[i], "--variables") == 0) {
      o.variables = v;
    } else if (std::strcmp(argv[i], "--length") == 0) {
      o.length = v;
    } else if (std::strcmp(argv[i], "--recordings") == 0) {
      o.recordings = v;
    } else {
      return false;
    }
    ++i;
  }
  return o.variables <= INT32_MAX && o.length + 400 < o.variables;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
  bool callgrind = false;
  if (argc >= 2 && std::strcmp(argv[1], "--one") == 0) {
    if (!parse(argc, argv, 2, o, callgrind)) return 2;
    run_learned(o);
    return 0;
  }
  if (!parse(argc, argv, 1, o, callgrind)) {
    std::fprintf(stderr, "usage: learned_clauses_bench [--variables N] [--length L] "
                         "[--recordings R] [--callgrind]\n");
    return 2;
  }
  std::printf("%llu variables, clauses of about %llu literals\n",
              static_cast<unsigned long long>(o.variables),
              static_cast<unsigned long long>(o.length));
  std::printf("%-15s %10s %10s %8s %14s %12s %10s %10s%s\n", "store", "recordings", "literals",
              "changes", "bytes/literal", "bytes/record", "ns/record", "caller ns",
              callgrind ? "    Ir/record  caller Ir" : "");
  const Figures learned = run_learned(o);
  std::optional<double> learned_ir, hash_ir;
  if (callgrind) {
    learned_ir = instructions(o, "kel_bench_record");
    hash_ir = instructions(o, "kel_bench_hash_changes");
  }
  print_row("LearnedClauses", learned, learned_ir, hash_ir);
  std::printf("LearnedClauses: work lists %zu bytes at the end\n", learned.scratch_bytes);
  return 0;
}
