// kel bench: solve N generated challenges, each in a child process of its own, J at a time
// (bench_runner.h), write their rows as they finish, then the summary and the cactus plot.
// SIGINT or SIGTERM end the running children; the summary of what finished follows and the
// status is 128 + the signal.
#include "host/bench_plot.h"
#include "host/bench_rows.h"
#include "host/bench_runner.h"
#include "host/cli.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/solve_report.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kel::host {

namespace {

using Clock = std::chrono::steady_clock;

struct BenchOptions {
  std::string track;
  std::string count;
  std::string seed_base;
  std::string jobs;
  std::string fuel = std::to_string(kDefaultFuel);
  std::string timeout = "60";
  std::optional<std::string> shard; // set when --shard was given, even as ""
  bool solutions = false;
  std::string format = "table";
  std::string plot;
  ModuleOption module;
};

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

void write_plot(const std::string& path, const std::vector<Row>& rows,
                const satisfiability::Track& track) {
  OutputFile out("--plot", path);
  out.write(cactus_plot_svg(plot_points(rows), satisfiability::write_track(track)));
  out.commit();
}

void run_bench(const BenchOptions& options) {
  Plan plan;
  plan.batch.track = track_option("--track", options.track);
  plan.batch.count = static_cast<std::uint64_t>(integer_option("--count", options.count, 1));
  plan.batch.seed_base = seed_option("--seed-base", options.seed_base);
  plan.batch.fuel_budget = integer_option("--fuel", options.fuel, 0);
  plan.batch.timeout_ms = seconds_option("--timeout", options.timeout);
  std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  plan.jobs = options.jobs.empty() ? cores : integer_option("--jobs", options.jobs, 1, 4096);
  if (options.shard) {
    const Shard shard = shard_option("--shard", *options.shard);
    plan.first = shard.index;
    plan.step = shard.count;
  }
  plan.solutions = options.solutions;
  plan.host = host_name();
  std::unique_ptr<Module> module = options.module.load();
  // A plot that could not be written is known before the first child runs.
  check_output_path("--plot", options.plot);

  Activity activity("running the batch");
  auto start = Clock::now();
  RowOutput output;
  if (options.format == "json") output.line = [](const Row& row) { return row_json(row) + "\n"; };
  if (options.format == "csv") {
    output.header = csv_header(plan.solutions) + "\n";
    output.line = [&plan](const Row& row) { return row_csv(row, plan.solutions) + "\n"; };
  }
  BatchRun run = run_batch(*module, plan, output);
  const int interrupted_by = run.interrupted_by;
  std::vector<Row>& rows = run.rows;
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });

  SummaryContext context;
  context.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  context.shard = options.shard;
  if (interrupted_by != 0) context.interrupted = std::string("SIG") + sigabbrev_np(interrupted_by);
  std::string summary = summary_text(plan.batch, rows, context);
  // The rows are the output of json and csv; a summary there would not be a row.
  if (options.format == "table")
    write_stdout(summary);
  else if (interrupted_by != 0)
    std::fwrite(summary.data(), 1, summary.size(), stderr);
  finish_stdout();

  if (!options.plot.empty()) write_plot(options.plot, rows, plan.batch.track);
  if (interrupted_by != 0)
    throw ExitError{exit_signalled + interrupted_by,
                    std::string("interrupted by SIG") + sigabbrev_np(interrupted_by) + " after " +
                        std::to_string(rows.size()) + " of " + std::to_string(plan.size()) +
                        " challenges"};
}

} // namespace

void add_bench_command(CLI::App& app) {
  auto options = std::make_shared<BenchOptions>();
  CLI::App* bench = app.add_subcommand(
      "bench", "solve N generated challenges, each in its own child process, and summarize");
  bench->add_option("--track", options->track, "num_variables=N,clauses_to_variables_ratio=R")
      ->type_name("TRACK")
      ->required();
  bench->add_option("--count", options->count, "how many challenges")->type_name("N")->required();
  bench
      ->add_option("--seed-base", options->seed_base,
                   "seed of challenge 0; challenge i adds i to its first 8 bytes read as a "
                   "little-endian integer")
      ->type_name("HEX64")
      ->default_str("all zero bytes");
  bench->add_option("--jobs", options->jobs, "children running at a time")
      ->type_name("J")
      ->default_str(std::to_string(std::max(1u, std::thread::hardware_concurrency())) +
                    " (the number of cores)");
  bench->add_option("--fuel", options->fuel, "the fuel budget of every call")
      ->type_name("N")
      ->default_str(std::to_string(kDefaultFuel) + " (2^63-1)");
  bench
      ->add_option("--timeout", options->timeout,
                   "the wall-clock limit of one challenge, in seconds (0: none); a child still "
                   "running then is killed and counts as timeout")
      ->type_name("SECONDS")
      ->capture_default_str();
  bench
      ->add_option("--shard", options->shard,
                   "run only the challenges whose index i has i mod N = K, with the seeds and "
                   "indices of the whole batch")
      ->type_name("K/N")
      ->default_str("the whole batch");
  bench->add_flag("--solutions", options->solutions,
                  "add the Solution text of each last delivery to the json and csv rows");
  bench
      ->add_option("--format", options->format,
                   "table (a summary), json (one object per line) or csv (one row per "
                   "challenge); rows are written as each challenge finishes")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "json", "csv"}));
  bench
      ->add_option("--plot", options->plot,
                   "write an SVG cactus plot (solved against fuel and against seconds)")
      ->type_name("FILE.svg");
  options->module.add_to(*bench);
  bench->footer(exit_status_footer("bench"));
  bench->callback([options] { run_bench(*options); });
}

} // namespace kel::host
