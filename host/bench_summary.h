// The summary of a batch's rows, as `kel bench` and `kel report` print it: for one setting its
// outcomes, what was missed among the satisfiable challenges, the PAR-2 score, the figures of
// the solved ones; for several settings of the same batch, that block for each and, for every
// pair, which challenges each solved and how the two compare where both did. Answers that
// contradict what is known (a solved challenge known to be unsatisfiable, a delivered model
// that fails the check) are counted and shown first.
#pragma once

#include "host/bench_rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kel::host {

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

// The rows of one setting, by index.
struct SettingRows {
  Setting setting;
  std::vector<Row> rows;
  MissingIndices missing; // what no row holds (kel report)
};

struct SummaryContext {
  std::optional<std::string> shard;       // "3/8", for a bench run of one shard
  std::optional<double> wall_seconds;     // a bench run's own wall time
  std::optional<std::string> interrupted; // the signal that stopped a bench run early
  std::vector<std::string> notes;         // lines on what is known of the challenges (labels,
                                          // conflicts), each ending in a newline
};

// "A", "B", ..., "Z", "AA", ...: how a summary and a chart name setting i.
std::string setting_letter(std::size_t i);
// "A: libvelunder.so" (with the hyperparameters text when there is one): a chart's series.
std::string setting_label(const std::vector<SettingRows>& settings, std::size_t i);

// The summary of `settings` (one or more, all of `batch`). Several lines, each ending in a
// newline.
std::string summary_text(const Batch& batch, const std::vector<SettingRows>& settings,
                         const SummaryContext& context);

} // namespace kel::host
