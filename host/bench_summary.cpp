/*
 * Turns the rows of a batch into the text summary, one labelled line per fact. summary_text puts
 * it together: the answers that contradict what is known come first, then the facts of the batch,
 * then the figures of each setting, and last a comparison of every pair of settings. wrong_lines,
 * setting_lines and pair_lines return whole lines with their newlines, or nothing, so summary_text
 * just appends them. The comparisons match rows by challenge index, and the scores and tests
 * themselves come from comparison_stats.h.
 */
#include "host/bench_summary.h"

#include "host/comparison_stats.h"
#include "host/report_text.h"
#include "host/seconds_text.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace kel::host {

namespace {

// At most this much of a row's error, or of a module's text, is quoted in a summary.
constexpr std::size_t kQuotedText = 200;
// Answers that contradict what is known are named one by one, up to this many a setting.
constexpr std::size_t kNamedWrongAnswers = 10;

// Takes its values by copy, so sorting leaves the caller's order alone; no values give 0. Of 5
// values, p = 0.5 gives ceil(2.5) = rank 3, which is index 2, and p = 1.0 gives the largest.
template <typename T> T percentile(std::vector<T> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank.
  std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  // Rank 0, from p = 0, stays at the first value instead of wrapping the unsigned subtraction, and
  // the minimum keeps a rank beyond the end on the last value.
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

std::string quoted(const std::string& text) {
  return satisfiability::forms::printable(text, kQuotedText);
}

// "index 5 (more/a.cnf)", or "index 5" for a generated challenge.
std::string challenge_name(const Row& r) {
  std::string out = "index " + std::to_string(r.index);
  if (r.instance) out += " (" + satisfiability::forms::printable(*r.instance, 120) + ")";
  return out;
}

// Fuel and time are stated for every batch, with a timeout of 0 worded as "none"; the other limits
// appear when they were set.
std::string limits_line(const Batch& batch) {
  std::string out =
      "fuel " + grouped(batch.fuel_budget) + ", time " +
      (batch.timeout_ms == 0 ? std::string("none") : seconds_text(batch.timeout_ms) + " s");
  if (batch.cpu_limit_seconds)
    out += ", CPU time " + std::to_string(*batch.cpu_limit_seconds) + " s";
  if (batch.memory_limit)
    out += ", memory " + human_bytes(static_cast<double>(*batch.memory_limit));
  if (batch.address_space_limit)
    out += ", address space " + human_bytes(static_cast<double>(*batch.address_space_limit));
  return out + " per challenge";
}

// The first 12 digits of the hash are for the eye; Setting::same_as compares the whole hash.
std::string module_line(const Setting& s) {
  std::string out = quoted(s.module) + " (sha256 " + s.module_sha256.substr(0, 12) + ")";
  if (s.hyperparameters) out += ", hyperparameters " + quoted(*s.hyperparameters);
  return out;
}

// A label padded to the column the figures start at.
std::string label(const std::string& indent, const std::string& name) {
  std::string out = indent + name + ":";
  // Figures start 13 columns after the indent. "peak memory:" has 12 characters and just fits; a
  // longer label pushes its figures right but still gets one space.
  out.resize(std::max(out.size() + 1, indent.size() + 13), ' ');
  return out;
}

std::string p_value(double p) {
  return formatted("%.3g", p);
}

// The PAR-2 figures of one setting over the challenges not known to be unsatisfiable (for those
// every solver scores the same): the competitions' score on wall time, and the same on fuel.
std::string par2_line(const Batch& batch, const std::vector<Row>& rows) {
  std::vector<Attempt> wall, fuel;
  for (const Row& r : rows) {
    // A row without an expected status compares unequal here and so stays in the score.
    if (r.expected == Satisfiability::unsat) continue;
    const bool solved = r.outcome == Outcome::solved;
    // By the definition of PAR-2 an unsolved attempt costs twice the limit: under a 10 s limit,
    // one solve at 4 s and one failure total 24 s, with a mean of 12 s.
    wall.push_back({solved, r.wall_seconds});
    fuel.push_back({solved, static_cast<double>(r.fuel_used.value_or(0))});
  }
  std::vector<std::string> parts;
  // The limit is turned from milliseconds into seconds, the unit of `wall_seconds`.
  const std::optional<Par2> wall_score =
      par2_score(wall, static_cast<double>(batch.timeout_ms) / 1000.0);
  if (wall_score)
    parts.push_back(formatted("wall %.6g s (mean %.4g s)", wall_score->total, wall_score->mean));
  // The default budget is no limit to double.
  const bool fuel_limited = batch.fuel_budget < INT64_MAX;
  const std::optional<Par2> fuel_score =
      fuel_limited ? par2_score(fuel, static_cast<double>(batch.fuel_budget)) : std::nullopt;
  if (fuel_score)
    parts.push_back(formatted("fuel %.6g (mean %.4g)", fuel_score->total, fuel_score->mean));
  // An empty result tells setting_lines to leave the line out.
  if (parts.empty()) return "";
  std::string out;
  for (const std::string& part : parts)
    out += (out.empty() ? "" : ", ") + part;
  // Both lists gain one attempt for each row kept, so the size of `wall` is the number of
  // challenges behind the fuel score too.
  return out + " over " + std::to_string(wall.size()) + " not known unsatisfiable";
}

// The lines of one setting's rows; `indent` starts each.
std::string setting_lines(const Batch& batch, const SettingRows& s, const std::string& indent) {
  const std::vector<Row>& rows = s.rows;
  std::vector<std::int64_t> fuel;
  std::vector<double> seconds;
  // A figure a row lacks counts as 0 and so cannot raise a peak. A resident peak still 0 at the
  // end means that nothing was measured, and its words are left out below.
  std::int64_t peak = 0, peak_rss = 0;
  // Indexed by the value of Outcome, so kOutcomeCount has to grow with the enum; otherwise a new
  // outcome would be counted past the end of the array.
  std::size_t by_outcome[kOutcomeCount] = {};
  // Keyed by the message, so rows that failed alike share one line with their count, and the lines
  // come out sorted by text.
  std::map<std::string, std::size_t> errors;
  std::size_t missed = 0, nothing_to_find = 0, unknown_unsolved = 0;
  bool any_expected = false;
  for (const Row& r : rows) {
    ++by_outcome[static_cast<int>(r.outcome)];
    any_expected = any_expected || r.expected.has_value();
    // Every row falls into exactly one branch. The expected status matters just for rows that were
    // not solved, so the three counters add up to the rows less the solved ones.
    if (r.outcome == Outcome::solved) {
      fuel.push_back(r.fuel_used.value_or(0));
      // A solved row without a time is left out here rather than counted as 0, so `seconds` can be
      // shorter than `fuel`.
      if (r.seconds) seconds.push_back(*r.seconds);
    } else if (!r.expected) {
      ++unknown_unsolved;
    } else if (*r.expected == Satisfiability::sat) {
      ++missed;
    } else {
      ++nothing_to_find;
    }
    peak = std::max(peak, r.max_memory_usage.value_or(0));
    peak_rss = std::max(peak_rss, r.max_rss_bytes.value_or(0));
    if (r.outcome == Outcome::error) ++errors[r.error];
  }
  std::string out;
  const std::size_t solved = by_outcome[static_cast<int>(Outcome::solved)];
  out += label(indent, "solved") +
         formatted("%zu/%zu (%.1f%%)\n", solved, rows.size(),
                   rows.empty() ? 0.0 : 100.0 * static_cast<double>(solved) / rows.size());
  out += label(indent, "outcomes");
  for (int o = 0; o < kOutcomeCount; ++o)
    out += std::to_string(by_outcome[o]) + " " + outcome_name(static_cast<Outcome>(o)) +
           (o + 1 < kOutcomeCount ? ", " : "\n");
  // With no expected status in any row, every failure would be of unknown status, so the split is
  // not printed.
  if (any_expected)
    out += label(indent, "not solved") + std::to_string(missed) + " satisfiable (missed), " +
           std::to_string(nothing_to_find) + " unsatisfiable (nothing to find), " +
           std::to_string(unknown_unsolved) + " of unknown status\n";
  const std::string par2 = par2_line(batch, rows);
  if (!par2.empty()) out += label(indent, "par-2") + par2 + "\n";
  // `fuel` has an entry for every solved row, even one whose fuel is unknown, so an empty list
  // means that nothing was solved.
  if (fuel.empty()) {
    out += label(indent, "fuel used") + "(none solved)\n" + label(indent, "seconds") +
           "(none solved)\n";
  } else {
    out += label(indent, "fuel used") + "median " + grouped(percentile(fuel, 0.5)) + ", p90 " +
           grouped(percentile(fuel, 0.9)) + ", max " + grouped(percentile(fuel, 1.0)) +
           " (solved)\n";
    out += label(indent, "seconds") + formatted("median %.4f, p90 %.4f (solved)\n",
                                                percentile(seconds, 0.5), percentile(seconds, 0.9));
  }
  out += label(indent, "peak memory") + human_bytes(static_cast<double>(peak));
  if (peak_rss > 0) out += " (module), " + human_bytes(static_cast<double>(peak_rss)) + " resident";
  out += "\n";
  // A row's error is text from elsewhere (a module, a file of rows): it is quoted as every
  // message quotes what it was given.
  for (const auto& [why, n] : errors)
    out += label(indent, "error") + std::to_string(n) + " " + quoted(why) + "\n";
  // The count covers every missing index, even when the text after it stops at the first ranges
  // and ends in "...".
  if (s.missing.count() != 0)
    out += label(indent, "missing") + std::to_string(s.missing.count()) + " of " +
           std::to_string(batch.count) + ": " + s.missing.text() + "\n";
  return out;
}

// "wrong:" lines for the answers of `s` that contradict what is known; `who` names the setting
// when there are several.
std::string wrong_lines(const SettingRows& s, const std::string& who) {
  std::vector<std::string> named;
  std::size_t count = 0;
  for (const Row& r : s.rows) {
    std::string what;
    // The two tests exclude each other, since one needs the outcome solved and the other unsolved,
    // so a row is counted at most once.
    if (r.contradicts_expected())
      what = " solved, but expected unsatisfiable";
    else if (r.model_fails())
      what = " delivered a model that fails the check";
    else
      continue;
    // Counting goes on after the naming stops: 12 wrong answers are reported as 12, with the first
    // 10 named and "; ..." after them.
    if (++count <= kNamedWrongAnswers) named.push_back(challenge_name(r) + what);
  }
  if (count == 0) return "";
  std::string out = label("", "WRONG") + who + std::to_string(count) +
                    (count == 1 ? " answer contradicts" : " answers contradict") +
                    " what is known:";
  for (std::size_t i = 0; i < named.size(); ++i)
    out += (i == 0 ? " " : "; ") + named[i];
  return out + (count > named.size() ? "; ..." : "") + "\n";
}

// The rows of two settings on the same challenges, in index order.
struct Paired {
  // The same position in all four vectors is the same challenge, which the paired tests rely on;
  // paired() keeps that by adding to all four at once.
  std::vector<Attempt> fuel_a, fuel_b, seconds_a, seconds_b;
};

// Joins the two settings on the challenge index and drops what one of them lacks: indices 0, 1, 2
// against 1, 2, 3 pair up on 1 and 2. The pairs follow the order of `a`, and if `b` holds an index
// twice, its later row is used. The map points into `b`, so no row is copied.
Paired paired(const std::vector<Row>& a, const std::vector<Row>& b) {
  std::map<std::uint64_t, const Row*> by_index;
  for (const Row& r : b)
    by_index[r.index] = &r;
  Paired out;
  for (const Row& r : a) {
    auto it = by_index.find(r.index);
    if (it == by_index.end()) continue;
    const Row& other = *it->second;
    const bool a_solved = r.outcome == Outcome::solved, b_solved = other.outcome == Outcome::solved;
    out.fuel_a.push_back({a_solved, static_cast<double>(r.fuel_used.value_or(0))});
    out.fuel_b.push_back({b_solved, static_cast<double>(other.fuel_used.value_or(0))});
    out.seconds_a.push_back({a_solved, r.seconds.value_or(0)});
    out.seconds_b.push_back({b_solved, other.seconds.value_or(0)});
  }
  return out;
}

std::string ratio_line(const std::string& a, const std::string& b, const RatioSummary& r) {
  // The cases go from least to most known: no challenge solved by both, solved ones without a
  // usable ratio, a median without an interval, and a median with one. All but the first end with
  // the counts of who used less and the sign test.
  if (r.pairs == 0) return "none solved by both\n";
  std::string out;
  if (r.median_ratio) {
    out += formatted("median %.3g", *r.median_ratio);
    if (r.interval)
      out += formatted(" (95%% interval %.3g to %.3g)", r.interval->first, r.interval->second);
    else
      out += " (too few for a 95% interval)";
    out += " over " + std::to_string(r.ratios) + " solved by both; ";
  } else {
    out += "no ratio (every figure 0) over " + std::to_string(r.pairs) + " solved by both; ";
  }
  return out + a + " less in " + std::to_string(r.a_less) + ", " + b + " less in " +
         std::to_string(r.b_less) + " (sign test p = " + p_value(r.sign_test_p) + ")\n";
}

std::string pair_lines(const SettingRows& a, const SettingRows& b, const std::string& a_name,
                       const std::string& b_name) {
  const Paired p = paired(a.rows, b.rows);
  // The fuel attempts serve for the solved counts because the seconds attempts carry the same
  // solved flags.
  const SolvedPairs solved = solved_pairs(p.fuel_a, p.fuel_b);
  std::string out =
      label("", a_name + " vs " + b_name) + "solved by both " + std::to_string(solved.both) +
      ", only " + a_name + " " + std::to_string(solved.only_a) + ", only " + b_name + " " +
      std::to_string(solved.only_b) + ", by neither " + std::to_string(solved.neither) +
      " (exact McNemar p = " + p_value(solved.mcnemar_p) + ")\n";
  // The label gives the direction of the ratio: under "fuel A/B" a median of 0.5 says that A used
  // half the fuel of B.
  const std::string ratio = a_name + "/" + b_name;
  out +=
      label("  ", "fuel " + ratio) + ratio_line(a_name, b_name, ratio_summary(p.fuel_a, p.fuel_b));
  out += label("  ", "seconds " + ratio) +
         ratio_line(a_name, b_name, ratio_summary(p.seconds_a, p.seconds_b));
  return out;
}

} // namespace

// Both ends belong to the range, so add(3, 5) counts 3 indices. `last` must not be below `first`,
// or the unsigned count wraps. Beyond kShownRanges a range is still counted, but its bounds are
// not kept.
void MissingIndices::add(std::uint64_t first, std::uint64_t last) {
  count_ += last - first + 1;
  if (ranges_.size() < kShownRanges)
    ranges_.push_back({first, last});
  else
    more_ = true;
}

// Ranges appear in the order they were added and are not merged: add(0, 2) and then add(5, 5) give
// "0-2, 5".
std::string MissingIndices::text() const {
  std::string out;
  for (const auto& [first, last] : ranges_) {
    if (!out.empty()) out += ", ";
    out += std::to_string(first);
    if (last > first) out += "-" + std::to_string(last);
  }
  return more_ ? out + ", ..." : out;
}

// Counts as spreadsheet columns do: 0 is A, 25 is Z, 26 is AA. There is no digit for zero, hence
// the n - 1 in both places: for 26, n = 27 gives A and leaves n = 1, which gives the second A and
// ends the loop.
std::string setting_letter(std::size_t i) {
  std::string out;
  for (std::size_t n = i + 1; n > 0; n = (n - 1) / 26)
    out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

// The name is what follows the last slash, or the whole path without one. The letter in front
// appears when there are several settings: the second of them running "dir/b.wasm" becomes "B:
// b.wasm".
std::string setting_label(const std::vector<SettingRows>& settings, std::size_t i) {
  const Setting& s = settings[i].setting;
  const std::size_t slash = s.module.rfind('/');
  std::string out = s.module.substr(slash == std::string::npos ? 0 : slash + 1);
  if (s.hyperparameters) out += " " + *s.hyperparameters;
  return settings.size() == 1 ? out : setting_letter(i) + ": " + out;
}

// `settings` must hold at least one entry, since anything but several settings reads settings[0].
std::string summary_text(const Batch& batch, const std::vector<SettingRows>& settings,
                         const SummaryContext& context) {
  const bool several = settings.size() > 1;
  std::string out;
  for (std::size_t i = 0; i < settings.size(); ++i)
    out += wrong_lines(settings[i], several ? setting_letter(i) + ": " : "");

  // The largest number of rows in any one setting, not their sum, because the settings run the
  // same challenges: 100 rows for A and 98 for B are 100 challenges.
  std::size_t rows = 0;
  std::map<std::uint64_t, std::optional<Satisfiability>> expected; // by index, every setting
  for (const SettingRows& s : settings) {
    rows = std::max(rows, s.rows.size());
    // A known status replaces an unknown one for the same index, whichever setting brings it, and
    // an unknown one does not erase it.
    for (const Row& r : s.rows)
      if (r.expected || !expected.count(r.index)) expected[r.index] = r.expected;
  }
  if (batch.track) {
    out += label("", "track") + satisfiability::write_track(*batch.track) + "\n";
  } else {
    // The set is named by the file of its lowest index held.
    const Row* first = nullptr;
    // Takes the front row of each setting as its lowest index, so the rows have to arrive sorted
    // by index; run_batch leaves them in the order the children ended.
    for (const SettingRows& s : settings)
      if (!s.rows.empty() && (first == nullptr || s.rows.front().index < first->index))
        first = &s.rows.front();
    out += label("", "instances") + std::to_string(batch.count) + " files";
    if (first != nullptr && first->instance)
      out += " (index " + std::to_string(first->index) + ": " + quoted(*first->instance) + ")";
    out += "\n";
  }
  if (!several) out += label("", "module") + module_line(settings[0].setting) + "\n";
  out += label("", "challenges") + std::to_string(rows);
  // A shard is named even when it holds the whole batch; without one, the batch size is given just
  // when rows are lacking.
  if (context.shard)
    out += " (shard " + *context.shard + " of a batch of " + std::to_string(batch.count) + ")";
  else if (rows != batch.count)
    out += " of a batch of " + std::to_string(batch.count);
  out += "\n";
  out += label("", "limits") + limits_line(batch) + "\n";
  std::size_t sat = 0, unsat = 0;
  for (const auto& [index, status] : expected) {
    // An empty status equals neither value, so it is left for the unknown count, taken below as
    // the remainder.
    if (status == Satisfiability::sat) ++sat;
    if (status == Satisfiability::unsat) ++unsat;
  }
  if (sat + unsat > 0)
    out += label("", "expected") + std::to_string(sat) + " sat, " + std::to_string(unsat) +
           " unsat, " + std::to_string(expected.size() - sat - unsat) + " unknown\n";
  // Notes are appended as they are, so each has to bring its own label and newline.
  for (const std::string& note : context.notes)
    out += note;

  if (!several) {
    out += setting_lines(batch, settings[0], "");
  } else {
    for (std::size_t i = 0; i < settings.size(); ++i) {
      out += label("", "module " + setting_letter(i)) + module_line(settings[i].setting) + "\n";
      out += setting_lines(batch, settings[i], "  ");
    }
    // `j` starts after `i`, so each pair is compared once, with the earlier letter first: three
    // settings give A vs B, A vs C and B vs C.
    for (std::size_t i = 0; i < settings.size(); ++i)
      for (std::size_t j = i + 1; j < settings.size(); ++j)
        out += pair_lines(settings[i], settings[j], setting_letter(i), setting_letter(j));
  }
  if (context.wall_seconds)
    out += label("", "wall time") + formatted("%.2f s\n", *context.wall_seconds);
  if (context.interrupted)
    out += label("", "interrupted") + "by " + *context.interrupted +
           "; the challenges still running were ended and are not counted\n";
  return out;
}

} // namespace kel::host
