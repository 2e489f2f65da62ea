// kel report: merge the JSON rows of one or more `kel bench` runs (the shards of one batch, run
// anywhere) into the summary, rows and charts of one `kel bench` of the whole batch; with
// --compare, rows of several settings of the same batch side by side.
#include "host/bench_charts.h"
#include "host/bench_rows.h"
#include "host/bench_summary.h"
#include "host/cli.h"
#include "host/output_file.h"
#include "host/row_files.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel::host {

namespace {

// Collects the rows of the given files in one Merge, which groups them by setting and refuses rows
// that do not belong together. The groups then feed the table or the row listing, the optional
// charts and the exit status. Every row must be added before settings() is called, because that
// call moves the rows out of their groups. Standard output is finished before a chart is written,
// and missing challenges are reported last.
struct ReportOptions {
  std::vector<std::string> files;
  std::string format = "table";
  std::string plot;
  std::string scatter;
  bool strict = false;
  bool compare = false;
};

std::string setting_text(const Setting& s) {
  std::string out = shown_path(s.module) + " (sha256 " + s.module_sha256.substr(0, 12) + ")";
  if (s.hyperparameters)
    out += " with hyperparameters " + satisfiability::forms::printable(*s.hyperparameters, 100);
  return out;
}

// Checks each row against those already held as it arrives, and keeps the place of the first one
// seen, so that an error can name both sides of a conflict.
class Merge {
public:
  explicit Merge(bool compare) : compare_(compare) {}

  void add(Row row, const Place& place) {
    if (groups_.empty()) {
      batch_ = row.batch;
      first_ = place;
    } else if (auto d = batch_difference(batch_, row.batch)) {
      input_error("rows of different " + d->what + ": " + d->a + " (" + first_.text() + ") and " +
                  d->b + " (" + place.text() + ")");
    }
    Group& group = group_of(row, place);
    // emplace leaves the held entry as it is when the index is already there, so the message can
    // point at the first place. The map belongs to one setting: with --compare, index 5 may come
    // once from each of two settings.
    auto [it, inserted] = group.where.emplace(row.index, place);
    if (!inserted)
      input_error(place.text() + ": index " + std::to_string(row.index) + " again (first at " +
                  it->second.text() + ")");
    // Compared settings must have run the same challenge at each index.
    if (row.hash) {
      // One map for all the groups, unlike `where`: the first hash seen for an index is the one
      // that later settings are held to. A row without a hash is not compared.
      auto [known, fresh] = hashes_.emplace(row.index, std::pair{*row.hash, place});
      if (!fresh && known->second.first != *row.hash)
        input_error("index " + std::to_string(row.index) + " is another instance in " +
                    known->second.second.text() + " than in " + place.text() +
                    " (their hashes differ)");
    }
    // Moved last, since the index and the hash are still read from the row above.
    group.rows.rows.push_back(std::move(row));
  }

  bool empty() const { return groups_.empty(); }
  const Batch& batch() const { return batch_; }

  // Each setting's rows by index, with the indices no row of it holds.
  std::vector<SettingRows> settings() {
    // To be called once: the rows are moved out below, and a second call would find the groups
    // without them.
    std::vector<SettingRows> out;
    for (Group& g : groups_) {
      std::sort(g.rows.rows.begin(), g.rows.rows.end(),
                [](const Row& a, const Row& b) { return a.index < b.index; });
      // The gaps between the held indices, walked in order: as many ranges as rows at most.
      std::uint64_t expected = 0;
      // The map yields its indices in ascending order, and `expected` is the lowest index not yet
      // accounted for. With a count of 8 and rows 0, 1 and 4, index 4 meets expected 2 and adds 2
      // to 3; after the loop expected is 5, and the tail 5 to 7 is added.
      for (const auto& [index, place] : g.where) {
        if (index > expected) g.rows.missing.add(expected, index - 1);
        expected = index + 1;
      }
      if (batch_.count > expected) g.rows.missing.add(expected, batch_.count - 1);
      out.push_back(std::move(g.rows));
    }
    return out;
  }

private:
  struct Group {
    SettingRows rows;
    Place first;
    std::map<std::uint64_t, Place> where;
  };

  // The reference points into groups_, so it holds only until another setting is pushed; add() is
  // done with it before then. New settings go at the end, which gives the report its order of
  // settings.
  Group& group_of(const Row& row, const Place& place) {
    for (Group& g : groups_)
      if (g.rows.setting.same_as(row.setting)) return g;
    // Without --compare there is never more than one group, so groups_[0] is the setting the new
    // row conflicts with.
    if (!groups_.empty() && !compare_)
      input_error("rows of different settings: " + setting_text(groups_[0].rows.setting) + " (" +
                  groups_[0].first.text() + ") and " + setting_text(row.setting) + " (" +
                  place.text() + "); kel report --compare compares them");
    Group g;
    g.rows.setting = row.setting;
    g.first = place;
    groups_.push_back(std::move(g));
    return groups_.back();
  }

  bool compare_;
  // Set by the first row and compared with every later one; it describes a real batch only once
  // empty() is false.
  Batch batch_;
  Place first_;
  std::vector<Group> groups_;
  std::map<std::uint64_t, std::pair<std::string, Place>> hashes_;
};

int run_report(const ReportOptions& options) {
  // Both paths go through their check before any row is read, so that a path refused here costs no
  // reading.
  check_output_path("--plot", options.plot);
  check_output_path("--scatter", options.scatter);
  Activity activity("reading the rows");
  Merge merge(options.compare);
  for (const std::string& file : options.files)
    read_row_file(file, options.strict,
                  [&](Row&& row, const Place& place) { merge.add(std::move(row), place); });
  if (merge.empty())
    input_error("no rows in " + std::to_string(options.files.size()) +
                (options.files.size() == 1 ? " file" : " files"));

  std::vector<SettingRows> settings = merge.settings();
  // The number of settings is known only once the rows are merged. The plot below takes settings 0
  // and 1, so fewer than two must end the command here, before anything is printed.
  if (!options.scatter.empty() && settings.size() < 2)
    input_error("--scatter: the rows are of one setting; it draws two against each other");
  if (options.format == "table") {
    write_stdout(summary_text(merge.batch(), settings, SummaryContext{}));
  } else {
    // Pointers into `settings`, which must not be changed or moved while they are in use.
    std::vector<const Row*> rows;
    for (const SettingRows& s : settings)
      for (const Row& r : s.rows)
        rows.push_back(&r);
    // By index, and the settings of one index in the order they first came.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row* a, const Row* b) { return a->index < b->index; });
    // Decided over all the rows, so that the CSV header and every line agree on the columns even
    // when only some rows carry a solution.
    const bool solutions =
        std::any_of(rows.begin(), rows.end(), [](const Row* r) { return r->solution_text; });
    if (options.format == "csv") write_stdout(csv_header(solutions) + "\n");
    for (const Row* r : rows)
      write_stdout((options.format == "csv" ? row_csv(*r, solutions) : row_json(*r)) + "\n");
  }
  finish_stdout();

  if (!options.plot.empty()) {
    write_output("--plot", options.plot, cactus_plot_svg(merge.batch(), settings));
  }
  if (!options.scatter.empty()) {
    write_output("--scatter", options.scatter, scatter_plot_svg(merge.batch(), settings, 0, 1));
  }

  bool missing = false;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const MissingIndices& m = settings[i].missing;
    if (m.count() == 0) continue;
    missing = true;
    if (options.format != "table")
      std::fprintf(stderr, "kel: %s%llu of %llu challenges have no row: %s\n",
                   settings.size() > 1 ? (setting_letter(i) + ": ").c_str() : "",
                   static_cast<unsigned long long>(m.count()),
                   static_cast<unsigned long long>(merge.batch().count), m.text().c_str());
  }
  // The report has been written in full by now; a gap in any setting changes only the exit status.
  return missing ? exit_unsatisfied : exit_ok;
}

} // namespace

void add_report_command(CLI::App& app) {
  auto options = std::make_shared<ReportOptions>();
  CLI::App* report = app.add_subcommand(
      "report", "merge the JSON rows of kel bench runs (the shards of one batch) into one report");
  report
      ->add_option("files", options->files,
                   "files of rows from kel bench --format json or --rows (- for standard input)")
      ->type_name("FILE")
      ->required();
  report
      ->add_option("--format", options->format,
                   "table (the summary of kel bench), json or csv (the rows, by index)")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "json", "csv"}));
  report
      ->add_option("--plot", options->plot,
                   "write the SVG cactus plot of the merged rows, as kel bench --plot does")
      ->type_name("FILE.svg");
  report
      ->add_option("--scatter", options->scatter,
                   "with --compare: write the SVG scatter plot of the first two settings, "
                   "challenge by challenge")
      ->type_name("FILE.svg");
  report->add_flag("--compare", options->compare,
                   "compare the rows of different settings (modules or hyperparameters) of one "
                   "batch instead of refusing them");
  report->add_flag("--strict", options->strict,
                   "refuse a file whose last line is cut short (by default it is skipped, with "
                   "one line on standard error, and its challenge counts as missing)");
  report->footer(exit_status_footer("report"));
  set_action(report, [options] { return run_report(*options); });
}

} // namespace kel::host
