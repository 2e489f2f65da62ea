// kel report: merge the JSON rows of one or more `kel bench` runs (the shards of one batch, run
// anywhere) into the summary, rows and cactus plot of one `kel bench` of the whole batch.
#include "host/bench_plot.h"
#include "host/bench_rows.h"
#include "host/cli.h"
#include "host/output_file.h"
#include "host/seconds_text.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel::host {

namespace {

struct ReportOptions {
  std::vector<std::string> files;
  std::string format = "table";
  std::string plot;
  bool strict = false;
};

// A row holds one Solution text, about 1.4 bytes per variable: far below this at any size the
// generator builds in memory.
constexpr std::size_t kMaxRowBytes = std::size_t{256} << 20;

// Calls `on_line(text, number, ended)` for each line of `path` (`-`: standard input); `ended`
// is false for a last line that no newline ends.
template <typename OnLine> void for_each_line(const std::string& path, OnLine on_line) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) input_error(shown_path(path) + ": cannot open: " + std::strerror(errno));
  std::string line;
  std::uint64_t number = 1;
  char buffer[1 << 16];
  std::size_t n;
  bool ok = true;
  try {
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      for (std::size_t begin = 0; begin < n;) {
        const char* end = static_cast<const char*>(std::memchr(buffer + begin, '\n', n - begin));
        std::size_t stop = end == nullptr ? n : static_cast<std::size_t>(end - buffer);
        line.append(buffer + begin, stop - begin);
        if (line.size() > kMaxRowBytes)
          input_error(shown_path(path) + ":" + std::to_string(number) +
                      ": not a row: longer than " + std::to_string(kMaxRowBytes >> 20) + " MiB");
        if (end == nullptr) break;
        on_line(line, number++, true);
        line.clear();
        begin = stop + 1;
      }
    }
    ok = std::ferror(in) == 0;
    if (ok && !line.empty()) on_line(line, number, false);
  } catch (...) {
    if (in != stdin) std::fclose(in);
    throw;
  }
  int error = errno;
  if (in != stdin) std::fclose(in);
  if (!ok) input_error(shown_path(path) + ": cannot read: " + std::strerror(error));
}

struct Place {
  std::string file;
  std::uint64_t line = 0;
  std::string text() const { return file + ":" + std::to_string(line); }
};

class Merge {
public:
  void add(Row row, const Place& place) {
    if (rows_.empty()) {
      batch_ = row.batch;
      first_ = place;
    } else {
      same(satisfiability::write_track(row.batch.track), satisfiability::write_track(batch_.track),
           "tracks", place);
      same(std::to_string(row.batch.count), std::to_string(batch_.count), "counts", place);
      same(std::to_string(row.batch.fuel_budget), std::to_string(batch_.fuel_budget),
           "fuel budgets", place);
      same(limit_text(row.batch.timeout_ms), limit_text(batch_.timeout_ms), "time limits", place);
      same(satisfiability::format_seed_hex(row.batch.seed_base),
           satisfiability::format_seed_hex(batch_.seed_base), "seed bases", place);
    }
    auto [it, inserted] = where_.emplace(row.index, place);
    if (!inserted)
      input_error(place.text() + ": index " + std::to_string(row.index) + " again (first at " +
                  it->second.text() + ")");
    rows_.push_back(std::move(row));
  }

  bool empty() const { return rows_.empty(); }
  const Batch& batch() const { return batch_; }

  std::vector<Row> sorted() {
    std::sort(rows_.begin(), rows_.end(),
              [](const Row& a, const Row& b) { return a.index < b.index; });
    return rows_;
  }

  // The gaps between the held indices, walked in order: as many ranges as rows at most.
  MissingIndices missing() const {
    MissingIndices out;
    std::uint64_t expected = 0;
    for (const auto& [index, place] : where_) {
      if (index > expected) out.add(expected, index - 1);
      expected = index + 1;
    }
    if (batch_.count > expected) out.add(expected, batch_.count - 1);
    return out;
  }

private:
  static std::string limit_text(std::int64_t ms) {
    return ms == 0 ? "none" : seconds_text(ms) + " s";
  }
  void same(const std::string& value, const std::string& first, const char* what,
            const Place& place) const {
    if (value != first)
      input_error(std::string("rows of different ") + what + ": " + first + " (" + first_.text() +
                  ") and " + value + " (" + place.text() + ")");
  }

  Batch batch_;
  Place first_;
  std::vector<Row> rows_;
  std::map<std::uint64_t, Place> where_;
};

void report_torn_row(const std::string& line) {
  std::fprintf(stderr, "kel: %s\n", satisfiability::forms::printable(line, 400).c_str());
}

int run_report(const ReportOptions& options) {
  check_output_path("--plot", options.plot);
  Activity activity("reading the rows");
  Merge merge;
  for (const std::string& file : options.files) {
    std::string name = file == "-" ? "standard input" : shown_path(file);
    for_each_line(file, [&](const std::string& line, std::uint64_t number, bool ended) {
      Row row;
      std::string error;
      const std::string place = name + ":" + std::to_string(number);
      if (read_row_json(line, row, error)) return merge.add(std::move(row), Place{name, number});
      // Every row ends with its newline: one cut short at the end of a file is what a full
      // disk or a killed writer leaves, and its challenge counts as missing.
      if (!ended && !options.strict)
        return report_torn_row(place + ": the last line is cut short (" + error +
                               "): skipped, its challenge has no row");
      input_error(place + ": not a row of kel bench: " + error);
    });
  }
  if (merge.empty())
    input_error("no rows in " + std::to_string(options.files.size()) +
                (options.files.size() == 1 ? " file" : " files"));

  std::vector<Row> rows = merge.sorted();
  SummaryContext context;
  context.missing = merge.missing();
  if (options.format == "table") {
    write_stdout(summary_text(merge.batch(), rows, context));
  } else {
    bool solutions = std::any_of(rows.begin(), rows.end(),
                                 [](const Row& r) { return r.solution_text.has_value(); });
    if (options.format == "csv") write_stdout(csv_header(solutions) + "\n");
    for (const Row& r : rows)
      write_stdout((options.format == "csv" ? row_csv(r, solutions) : row_json(r)) + "\n");
  }
  finish_stdout();

  if (!options.plot.empty()) {
    OutputFile out("--plot", options.plot);
    out.write(cactus_plot_svg(plot_points(rows), satisfiability::write_track(merge.batch().track)));
    out.commit();
  }

  if (context.missing.count() == 0) return exit_ok;
  if (options.format != "table")
    std::fprintf(stderr, "kel: %llu of %llu challenges have no row: %s\n",
                 static_cast<unsigned long long>(context.missing.count()),
                 static_cast<unsigned long long>(merge.batch().count),
                 context.missing.text().c_str());
  return exit_unsatisfied;
}

} // namespace

void add_report_command(CLI::App& app) {
  auto options = std::make_shared<ReportOptions>();
  CLI::App* report = app.add_subcommand(
      "report", "merge the JSON rows of kel bench runs (the shards of one batch) into one report");
  report
      ->add_option("files", options->files,
                   "files of rows from kel bench --format json (- for standard input)")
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
  report->add_flag("--strict", options->strict,
                   "refuse a file whose last line is cut short (by default it is skipped, with "
                   "one line on standard error, and its challenge counts as missing)");
  report->footer(exit_status_footer("report"));
  set_action(report, [options] { return run_report(*options); });
}

} // namespace kel::host
