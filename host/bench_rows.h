// The rows of a batch, as `kel bench` writes them and `kel report` reads them back: one per
// challenge and setting, as a JSON object on one line or a CSV record. Every field is defined
// once, in the table of bench_rows.cpp, which the JSON writer, the CSV writer and the reader all
// walk; a figure that is not known (the fuel of a child killed at its time limit) is null in
// JSON and an empty CSV field, never 0.
#pragma once

#include "host/expected_status.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kel::host {

// How one challenge of a batch ended.
enum class Outcome {
  solved,   // the last delivery satisfies every clause and no error was returned
  unsolved, // the call returned, but its last delivery does not satisfy
  fuel,     // the module ended the child on an exhausted budget (status 87)
  timeout,  // the wall-clock or the CPU-time limit ended the child
  memory,   // the memory or the address-space limit ended it
  error,    // anything else: an error returned, an unreadable instance, a signal, ...
};
inline constexpr int kOutcomeCount = 6;
const char* outcome_name(Outcome outcome);

// The limit that ended a child, when one did.
enum class LimitHit { none, wall, cpu, memory, address_space, fuel };
// "wall", "cpu", "memory", "address_space", "fuel"; null for none.
const char* limit_hit_name(LimitHit limit);

// What every row of one batch shares, whichever module ran it; rows that differ in any of these
// are not one batch.
struct Batch {
  std::optional<satisfiability::Track> track; // generated challenges; none for an instance set
  std::uint64_t count = 0;                    // challenges in the whole batch, every shard together
  satisfiability::Seed seed_base{};           // the seed of challenge 0
  std::int64_t fuel_budget = 0;               // the budget of every call
  std::int64_t timeout_ms = 0;                // the wall-clock limit of one challenge; 0 for none
  std::optional<std::int64_t> cpu_limit_seconds;   // RLIMIT_CPU of each child
  std::optional<std::int64_t> memory_limit;        // the host allocator's limit, in bytes
  std::optional<std::int64_t> address_space_limit; // RLIMIT_AS of each child, in bytes
};

// The first of the fields that make a batch in which `a` and `b` differ: what they are
// ("tracks", "time limits") and each one's value as text; none when they are one batch.
struct BatchDifference {
  std::string what, a, b;
};
std::optional<BatchDifference> batch_difference(const Batch& a, const Batch& b);

// Which solver ran a row: rows of different settings are compared, never merged.
struct Setting {
  std::string module;        // the path as given
  std::string module_sha256; // of the file's bytes: what identifies the module
  std::optional<std::string> hyperparameters;

  // Two settings are the same when the module's bytes and the text are.
  bool same_as(const Setting& other) const {
    return module_sha256 == other.module_sha256 && hyperparameters == other.hyperparameters;
  }
};

// The seed of challenge `index` of a batch whose challenge 0 has the seed `base`: its first 8
// bytes read as a little-endian integer, plus `index` (wrapping).
satisfiability::Seed offset_seed(const satisfiability::Seed& base, std::uint64_t index);

struct Row {
  Batch batch;
  Setting setting;
  std::string kel_version; // "0.1.0 (commit 0123456789ab)"
  std::uint64_t index = 0;
  satisfiability::Seed seed{};
  std::optional<std::string> instance; // the file, as the command line or a list named it
  std::optional<std::string> hash;     // instance_hash.h; none when the instance was not read
  std::optional<Satisfiability> expected;
  std::string host;
  int status = 0; // the child's exit status; 128 + N when signal N ended it
  Outcome outcome = Outcome::error;
  LimitHit limit_hit = LimitHit::none;
  std::string error; // what went wrong, for outcome error; empty otherwise
  std::optional<std::int64_t> deliveries;
  std::optional<std::int64_t> fuel_used;
  std::optional<double> seconds; // the entry_point call's own time
  double wall_seconds = 0;       // the child's whole life
  std::optional<double> cpu_seconds;
  std::optional<std::int64_t> max_rss_bytes;
  std::optional<std::int64_t> max_memory_usage;
  std::optional<std::int64_t> total_memory_usage;
  std::optional<std::uint64_t> runtime_signature;
  std::optional<std::string> solution_text; // the last delivery, with --solutions

  // A delivered model the host's check refutes: the module made a delivery beyond the
  // all-false placeholder and returned, and its last one does not satisfy.
  bool model_fails() const { return outcome == Outcome::unsolved && deliveries.value_or(0) >= 2; }
  // Solved, though the instance is known to be unsatisfiable: the model satisfies every clause,
  // so the expected status (or the check) is wrong.
  bool contradicts_expected() const {
    return outcome == Outcome::solved && expected == Satisfiability::unsat;
  }
};

// The keys of a row, in the order they are written (the CSV header's columns).
std::vector<std::string> row_keys(bool solutions);

// One row as a JSON object on one line, without the newline.
std::string row_json(const Row& row);
// The CSV header and one record, without the newline; `solutions` adds the solution_text column.
std::string csv_header(bool solutions);
std::string row_csv(const Row& row, bool solutions);

// Reads one line written by row_json. False with `error` set when it is not such a row.
bool read_row_json(std::string_view line, Row& row, std::string& error);

} // namespace kel::host
