// The rows of a batch, as `kel bench` writes them and `kel report` reads them back: one per
// challenge, as a JSON object on one line or a CSV record, and the summary of a set of rows.
#pragma once

#include "host/bench_plot.h"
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
  timeout,  // the parent killed the child at the time limit
  error,    // anything else: an error returned, a refused allocation, a signal, ...
};

const char* outcome_name(Outcome outcome);

// What every row of one batch shares; rows that differ in any of these are not one batch.
struct Batch {
  satisfiability::Track track{};
  std::uint64_t count = 0;          // challenges in the whole batch, every shard together
  std::int64_t fuel_budget = 0;     // the budget of every call
  std::int64_t timeout_ms = 0;      // the time limit of one challenge; 0 for none
  satisfiability::Seed seed_base{}; // the seed of challenge 0
};

// The seed of challenge `index` of a batch whose challenge 0 has the seed `base`: its first 8
// bytes read as a little-endian integer, plus `index` (wrapping).
satisfiability::Seed offset_seed(const satisfiability::Seed& base, std::uint64_t index);

struct Row {
  Batch batch;
  std::uint64_t index = 0;
  satisfiability::Seed seed{};
  std::string host;
  int status = 0; // the child's exit status; 128 + N when signal N ended it
  Outcome outcome = Outcome::error;
  std::string error; // what went wrong, for outcome error; empty otherwise
  std::int64_t deliveries = 0;
  std::int64_t fuel_used = 0;
  double seconds = 0; // the call's own time when it returned; otherwise the child's whole life
  std::int64_t max_memory_usage = 0;
  std::int64_t total_memory_usage = 0;
  std::uint64_t runtime_signature = 0;
  std::optional<std::string> solution_text; // the last delivery, with --solutions
};

// One row as a JSON object on one line, without the newline.
std::string row_json(const Row& row);
// The CSV header and one record, without the newline; `solutions` adds the solution_text column.
std::string csv_header(bool solutions);
std::string row_csv(const Row& row, bool solutions);

// Reads one line written by row_json. False with `error` set when it is not such a row.
bool read_row_json(std::string_view line, Row& row, std::string& error);

// The indices below a batch's count that no row holds, gathered as ranges while the held ones
// are walked in order: their number, and the first few ranges, whatever the count.
class MissingIndices {
public:
  // first..last, after every range added before it.
  void add(std::uint64_t first, std::uint64_t last);
  std::uint64_t count() const { return count_; }
  // "5, 7-9, 12": the first kShownRanges ranges, then ", ..." when there are more.
  std::string text() const;

  static constexpr std::size_t kShownRanges = 20;

private:
  std::uint64_t count_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
  bool more_ = false;
};

struct SummaryContext {
  std::optional<std::string> shard;       // "3/8", for a bench run of one shard
  std::optional<double> wall_seconds;     // a bench run's own wall time
  MissingIndices missing;                 // what no row holds (kel report)
  std::optional<std::string> interrupted; // the signal that stopped a bench run early
};

// The summary table of `rows` (all of `batch`): outcomes, fuel and seconds of the solved ones,
// the peak memory, and what the context adds. Several lines, each ending in a newline.
std::string summary_text(const Batch& batch, const std::vector<Row>& rows,
                         const SummaryContext& context);

std::vector<PlotPoint> plot_points(const std::vector<Row>& rows);

} // namespace kel::host
