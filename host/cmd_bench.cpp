// kel bench: solve a batch of challenges (generated from a track, or read from instance files),
// each in a child process of its own, J at a time, through one or more settings (a module and
// its hyperparameters); write the rows as they finish, then the summary and the charts. With
// --label-with, a labelling solver first says which challenges are satisfiable.
// SIGINT or SIGTERM end the running children; the summary of what finished follows and the
// status is 128 + the signal.
#include "host/bench_charts.h"
#include "host/bench_plan.h"
#include "host/bench_rows.h"
#include "host/bench_runner.h"
#include "host/bench_summary.h"
#include "host/cli.h"
#include "host/expected_status.h"
#include "host/instance_labels.h"
#include "host/instance_set.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/row_files.h"
#include "host/sha256.h"
#include "host/solve_report.h"
#include "host/usage.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kel::host {

namespace {

using Clock = std::chrono::steady_clock;

// Holds what the command line gave, mostly as raw text: the numbers stay strings so that plan_of
// can parse each one with the option's name at hand for the error. An empty string stands for an
// option not given, as with `jobs` or `memory_limit`. One shared instance is filled while the
// command line is parsed and read by run_bench afterwards.
struct BenchOptions {
  std::string track;
  std::vector<std::string> instances;
  std::string count;
  std::string seed_base;
  std::string jobs;
  std::string fuel = std::to_string(kDefaultFuel);
  std::string timeout = "60";
  std::string cpu_limit = "0";
  std::string memory_limit;
  std::string address_space_limit;
  std::optional<std::string> shard; // set when --shard was given, even as ""
  bool solutions = false;
  std::string format = "table";
  std::string plot;
  std::string scatter;
  std::vector<std::string> modules;
  std::string hyperparameters;
  // Asked for its count, since an empty `hyperparameters` cannot tell an option given as "" from
  // one left out. settings_of dereferences it unchecked, so add_bench_command has to set it before
  // the callback runs.
  CLI::Option* hyperparameters_given = nullptr;
  std::vector<std::string> hyperparameters_for; // MODULE TEXT, MODULE TEXT, ...
  std::vector<std::string> expected;
  std::string label_with;
  std::string label_cache;
  std::string rows;
  bool resume = false;
  std::string summary;
};

// One byte less than the buffer is offered, so the zeroed last byte still ends the string if a
// long name is cut without a terminator.
std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

// Empty text gives nullopt, meaning no limit, and is not parsed at all. `min` is the caller's: the
// memory limit accepts 0, while the address-space limit starts at 1.
std::optional<std::int64_t> bytes_option(const std::string& option, const std::string& text,
                                         std::int64_t min) {
  if (text.empty()) return std::nullopt;
  return integer_option(option, text, min);
}

// The settings the options name: each --module (the default one when none is given), with
// --hyperparameters, or the text --hyperparameters-for gives it.
std::vector<BenchSetting> settings_of(const BenchOptions& options) {
  std::vector<std::string> modules = options.modules;
  if (modules.empty()) {
    // Named in the rows without the "bin/../" it is found by.
    const std::string path = default_module_path();
    // realpath allocates its result, or returns null when the path can't be resolved, and then the
    // unresolved path is kept. push_back has made its own string by the time the buffer is freed,
    // and free accepts the null.
    char* resolved = realpath(path.c_str(), nullptr);
    modules.push_back(resolved != nullptr ? resolved : path);
    std::free(resolved);
  }
  // Stays nullopt unless the option was given: a call without a hyperparameters text is a
  // different setting from one with a text.
  std::optional<std::string> common;
  if (options.hyperparameters_given->count() > 0)
    common = hyperparameters_option("--hyperparameters", options.hyperparameters);
  // Every module starts from the common text, and the loop below replaces it only for the modules
  // named, so --hyperparameters-for wins over --hyperparameters.
  std::vector<std::optional<std::string>> texts(modules.size(), common);
  // The pairs arrive flattened into one vector: two uses of the option give four strings, visited
  // at i = 0 and i = 2, with the module's name at i and its text at i + 1.
  for (std::size_t i = 0; i + 1 < options.hyperparameters_for.size(); i += 2) {
    const std::string& which = options.hyperparameters_for[i];
    // A path as given to --module, or the module's place among them (from 1): the place tells
    // apart two settings of one module.
    std::vector<std::size_t> matches;
    // With --module a.so --module a.so, "a.so" matches both entries and is refused below, while
    // "2" matches only the second. All matches are gathered, not just the first, so that this
    // ambiguity is seen.
    for (std::size_t m = 0; m < modules.size(); ++m)
      if (modules[m] == which || std::to_string(m + 1) == which) matches.push_back(m);
    if (matches.size() != 1)
      input_error("--hyperparameters-for " + shown_path(which) + ": " +
                  (matches.empty() ? "names no --module (give its path or its place, from 1)"
                                   : "names several --module; give its place, from 1"));
    // A later pair naming the same module overwrites an earlier one.
    texts[matches[0]] =
        hyperparameters_option("--hyperparameters-for", options.hyperparameters_for[i + 1]);
  }
  std::vector<BenchSetting> settings;
  for (std::size_t m = 0; m < modules.size(); ++m) {
    BenchSetting s;
    s.setting.module = modules[m];
    s.setting.hyperparameters = texts[m];
    std::string error;
    // The digest is taken before the module is loaded, so a file that can't be read ends the
    // command here with the option named.
    if (!sha256_file(modules[m], s.setting.module_sha256, error))
      input_error("--module " + shown_path(modules[m]) + ": " + error);
    s.module = load_module_or_exit(modules[m]);
    settings.push_back(std::move(s));
  }
  return settings;
}

// Turns the option texts into a checked plan. Any bad value leaves through input_error, so a plan
// that is returned has passed these checks, and no child has started yet. The cheap parsing comes
// first; hashing and loading the modules comes near the end.
Plan plan_of(const BenchOptions& options) {
  Plan plan;
  Batch& batch = plan.batch;
  if (!options.instances.empty()) {
    std::string error;
    if (!expand_instances(options.instances, plan.instances, error))
      input_error("--instances " + error);
    // The count follows from the expanded list, so a challenge's index is its place in
    // `plan.instances`; the check of resumed rows relies on that.
    batch.count = plan.instances.size();
  } else if (!options.track.empty()) {
    batch.track = track_option("--track", options.track);
    if (options.count.empty()) input_error("--count: required with --track");
    // The minimum of 1 also keeps the cast to unsigned from turning a negative number into a huge
    // count.
    batch.count = static_cast<std::uint64_t>(integer_option("--count", options.count, 1));
  } else {
    input_error("no challenges given: use --track TRACK --count N, or --instances PATH...");
  }
  batch.seed_base = seed_option("--seed-base", options.seed_base);
  batch.fuel_budget = integer_option("--fuel", options.fuel, 0);
  batch.timeout_ms = seconds_option("--timeout", options.timeout);
  const std::int64_t cpu = integer_option("--cpu-limit", options.cpu_limit, 0, 1000000000);
  // 0 leaves the field unset, which is how "no limit" is carried in the batch.
  if (cpu > 0) batch.cpu_limit_seconds = cpu;
  batch.memory_limit = bytes_option("--memory-limit", options.memory_limit, 0);
  batch.address_space_limit = bytes_option("--address-space-limit", options.address_space_limit, 1);
  // hardware_concurrency may return 0 when the number of cores is unknown; the max keeps at least
  // one child running.
  std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  plan.jobs = options.jobs.empty() ? cores : integer_option("--jobs", options.jobs, 1, 4096);
  // A shard is a starting index and a stride over the whole batch: 1/4 gives first = 1 and step =
  // 4, so indices 1, 5, 9 and so on. Challenges keep the indices, and thus the seeds, they have in
  // the unsharded batch.
  if (options.shard) {
    const Shard shard = shard_option("--shard", *options.shard);
    plan.first = shard.index;
    plan.step = shard.count;
  }
  plan.solutions = options.solutions;
  plan.host = host_name();
  // Relies on version_text() beginning with the four characters "kel ".
  plan.kel_version = version_text().substr(4); // without "kel "
  plan.settings = settings_of(options);
  // The chart is later drawn from settings 0 and 1 by position, so both must exist. Checking here
  // refuses the option before any solving is done.
  if (!options.scatter.empty() && plan.settings.size() < 2)
    input_error("--scatter: it draws two settings against each other; give a second --module");
  // Dividing avoids the overflow that multiplying would risk: with 2 settings, more than 2^63 - 1
  // challenges are refused. The product of the two is computed later for the interruption message.
  // The divisor can't be 0, because settings_of adds the default module when none is named.
  if (plan.size() > UINT64_MAX / plan.settings.size())
    input_error("--count: too many challenges for " + std::to_string(plan.settings.size()) +
                " settings");
  return plan;
}

// --rows FILE: the rows already there (with --resume), and the descriptor new rows are
// appended to.
class RowsFile {
public:
  // Without --rows nothing is opened: fd_ stays -1 and no row counts as held. Otherwise the steps
  // go from harmless to lasting: refuse a file in use, read and check its rows, and only then open
  // it for writing and cut it.
  RowsFile(const BenchOptions& options, const Plan& plan) : name_(options.rows) {
    if (name_.empty()) {
      if (options.resume) input_error("--resume: it resumes the rows of --rows FILE");
      return;
    }
    struct stat info {};
    // An empty file counts as absent, so it can be written to without --resume.
    const bool exists = stat(name_.c_str(), &info) == 0 && info.st_size > 0;
    if (exists && !options.resume)
      input_error("--rows " + shown_path(name_) +
                  ": the file holds rows already; --resume adds to them (or remove it)");
    std::uint64_t whole = 0;
    // Read before the file is opened for writing, so a file whose rows belong to another batch or
    // setting is refused with its contents untouched.
    if (exists) whole = read_held(plan);
    // No O_TRUNC, since the held rows must survive.
    fd_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Cuts the torn tail, then moves to the end, because a fresh descriptor starts at offset 0 and
    // would overwrite the held rows. For a file of 1000 bytes whose last 40 are a torn line,
    // `whole` is 960 and the next row starts there.
    if (fd_ < 0 || (exists && ftruncate(fd_, static_cast<off_t>(whole)) != 0) ||
        lseek(fd_, 0, SEEK_END) < 0)
      throw ExitError{exit_unwritten,
                      "--rows " + shown_path(name_) + ": cannot write: " + std::strerror(errno)};
  }
  ~RowsFile() {
    if (fd_ >= 0) close(fd_);
  }
  RowsFile(const RowsFile&) = delete;
  RowsFile& operator=(const RowsFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Answers from held_ rather than from the rows themselves, so it still works after run_bench has
  // moved the rows out.
  bool held(std::size_t setting, std::uint64_t index) const {
    return held_.count({setting, index}) > 0;
  }
  // Handed out as a mutable reference so the caller can move the rows away. It is empty when
  // nothing was resumed, so the caller has to size its own copy.
  std::vector<std::vector<Row>>& rows() { return rows_; }

private:
  // Reads the rows of a run being resumed, which must be this plan's; a torn last line, what a
  // run that was killed leaves, is cut off. Returns the size of the whole lines.
  std::uint64_t read_held(const Plan& plan) {
    // Sized first, because the callback below indexes rows_ by setting.
    rows_.resize(plan.settings.size());
    return read_row_file(
        name_, false,
        [&](Row&& row, const Place& place) {
          // A row of a batch with other parameters can't be summarized with this one; the message
          // names the first difference reported, with the file's value and then this run's.
          if (auto d = batch_difference(plan.batch, row.batch))
            input_error("--resume: " + place.text() + " is a row of another batch: its " + d->what +
                        " are " + d->b + ", not " + d->a);
          // Finds which of the plan's settings the row belongs to; `s` reaching the end means none
          // of them.
          std::size_t s = 0;
          while (s < plan.settings.size() && !plan.settings[s].setting.same_as(row.setting))
            ++s;
          if (s == plan.settings.size())
            input_error("--resume: " + place.text() + " is a row of another setting (" +
                        shown_path(row.setting.module) + ")");
          // An index is only a place in the list. If a file was added and another removed, the
          // count could stay equal while index 3 now means a different instance, and the old
          // result would be credited to the wrong one.
          if (!plan.instances.empty() && row.instance != plan.instances[row.index])
            input_error("--resume: " + place.text() + ": index " + std::to_string(row.index) +
                        " is " + shown_path(row.instance.value_or("")) + " there but " +
                        shown_path(plan.instances[row.index]) + " here");
          // insert reports false for a pair seen before, so of two rows for the same setting and
          // index the first is kept and the second dropped. This keeps a challenge from counting
          // twice in the summary.
          if (held_.insert({s, row.index}).second) rows_[s].push_back(std::move(row));
        },
        "dropped, its challenge runs again");
  }

  std::string name_;
  int fd_ = -1;
  // Pairs of setting position and challenge index, the positions being those in the plan's
  // `settings`.
  std::set<std::pair<std::size_t, std::uint64_t>> held_;
  std::vector<std::vector<Row>> rows_;
};

// Carries the batch from options to exit status: plan and input checks, optional labelling, the
// run itself, then summary and charts. An interruption does not return early; it is remembered in
// `interrupted_by` so that what finished is still reported, and thrown at the very end. Vectors of
// rows are indexed by the setting's position in the plan throughout.
void run_bench(const BenchOptions& options) {
  Plan plan = plan_of(options);
  ExpectedStatuses expected;
  for (const std::string& file : options.expected) {
    std::string error;
    if (!expected.read_file(file, error)) input_error("--expected " + error);
  }
  // Doubles as the flag for labelling: while it is empty, statuses come from --expected alone.
  std::string labeller;
  std::string cache = options.label_cache;
  if (!cache.empty() && options.label_with.empty())
    input_error("--label-cache: it keeps the labels of --label-with SOLVER");
  if (!options.label_with.empty()) {
    labeller = labelling_program(options.label_with);
    // Labels are kept beside the rows, where the next run of the batch finds them.
    if (cache.empty() && !options.rows.empty()) {
      // "out/run.jsonl" gives "out/labels.jsonl". Without a slash the cache is "labels.jsonl" in
      // the current directory.
      const std::size_t slash = options.rows.rfind('/');
      cache = (slash == std::string::npos ? std::string() : options.rows.substr(0, slash + 1)) +
              "labels.jsonl";
    }
  }
  // A chart or summary that could not be written is known before the first child runs.
  check_output_path("--plot", options.plot);
  check_output_path("--scatter", options.scatter);
  check_output_path("--summary", options.summary);
  // Comes after the other output checks because it can create the rows file or cut its tail, which
  // a mistyped --plot path should not lead to.
  RowsFile rows_file(options, plan);

  Activity activity("running the batch");
  // Started before labelling, so the wall time in the summary includes it.
  const auto start = Clock::now();
  SummaryContext context;
  context.shard = options.shard;
  int interrupted_by = 0;
  std::map<std::uint64_t, Label> labels;
  if (!labeller.empty()) {
    // A signal during labelling skips the batch below, yet the summary of any resumed rows is
    // still written.
    LabelRun labelled = label_challenges(plan, expected, labeller, cache);
    interrupted_by = labelled.interrupted_by;
    labels = std::move(labelled.labels);
    context.notes.push_back(labelled.summary_line());
  }

  std::vector<std::vector<Row>> rows = std::move(rows_file.rows());
  // The resumed rows are absent when nothing was read, and the loops below index one vector per
  // setting.
  rows.resize(plan.settings.size());
  std::size_t conflicts = 0;
  if (interrupted_by == 0) {
    // For the table format `line` is left unset; standard output then gets just the summary, after
    // the run.
    RowSink sink;
    if (options.format == "json") sink.line = [](const Row& row) { return row_json(row) + "\n"; };
    if (options.format == "csv") {
      // Written before the batch starts, so the header precedes every row.
      write_stdout(csv_header(plan.solutions) + "\n");
      sink.line = [&plan](const Row& row) { return row_csv(row, plan.solutions) + "\n"; };
    }
    sink.file = rows_file.fd();
    sink.file_name = rows_file.name();
    auto expected_of = [&](const Row& row) -> std::optional<Satisfiability> {
      // With a labeller the map alone decides, as label_challenges was already given the
      // --expected statuses. Indexing a missing entry inserts a default Label.
      if (!labeller.empty()) return labels[row.index].status;
      std::string conflict;
      std::optional<ExpectedStatuses::Found> found =
          expected.find(row.hash.value_or(""), row.instance.value_or(""), conflict);
      // Only the first five conflicts become notes, which keeps a bad status file from flooding
      // the summary. The count goes up only when there is a conflict, as && stops before it
      // otherwise.
      if (!conflict.empty() && ++conflicts <= 5)
        context.notes.push_back("conflict:    index " + std::to_string(row.index) + ": " +
                                conflict + "\n");
      return found ? std::optional(found->status) : std::nullopt;
    };
    BatchRun run = run_batch(
        plan, sink,
        [&](std::size_t setting, std::uint64_t index) { return rows_file.held(setting, index); },
        expected_of);
    interrupted_by = run.interrupted_by;
    // New rows go after the resumed ones of the same setting; both sides use the plan's order of
    // settings.
    for (std::size_t s = 0; s < rows.size(); ++s)
      for (Row& row : run.rows[s])
        rows[s].push_back(std::move(row));
  }

  std::vector<SettingRows> settings;
  for (std::size_t s = 0; s < plan.settings.size(); ++s) {
    SettingRows one;
    one.setting = plan.settings[s].setting;
    one.rows = std::move(rows[s]);
    // Rows arrive as children finish, and resumed ones come first: held 0 and 3 followed by new 2
    // and 1 become 0, 1, 2, 3.
    std::sort(one.rows.begin(), one.rows.end(),
              [](const Row& a, const Row& b) { return a.index < b.index; });
    settings.push_back(std::move(one));
  }
  context.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // sigabbrev_np, a GNU extension, gives "INT" or "TERM" without the prefix, hence the "SIG" added
  // here.
  if (interrupted_by != 0) context.interrupted = std::string("SIG") + sigabbrev_np(interrupted_by);
  const std::string summary = summary_text(plan.batch, settings, context);
  // The rows are the output of json and csv; the summary goes beside them, where a batch
  // system's log of the run keeps it.
  if (options.format == "table") write_stdout(summary);
  // With the table format a --summary file is written as well as standard output; with json or csv
  // it replaces standard error.
  if (!options.summary.empty()) {
    write_output("--summary", options.summary, summary);
  } else if (options.format != "table") {
    std::fwrite(summary.data(), 1, summary.size(), stderr);
  }
  finish_stdout();

  if (!options.plot.empty()) {
    write_output("--plot", options.plot, cactus_plot_svg(plan.batch, settings));
  }
  if (!options.scatter.empty()) {
    // Settings 0 and 1 exist, since plan_of refuses --scatter with fewer than two.
    write_output("--scatter", options.scatter, scatter_plot_svg(plan.batch, settings, 0, 1));
  }
  // Includes rows kept by --resume, so the message gives the progress of the batch and not of this
  // run alone.
  std::size_t finished = 0;
  for (const SettingRows& s : settings)
    finished += s.rows.size();
  // Thrown last, once the summary and charts are written. SIGINT, which is 2, gives status 130.
  if (interrupted_by != 0)
    throw ExitError{
        exit_signalled + interrupted_by,
        std::string("interrupted by SIG") + sigabbrev_np(interrupted_by) + " after " +
            std::to_string(finished) + " of " + std::to_string(plan.size() * plan.settings.size()) +
            (plan.settings.size() == 1 ? " challenges" : " runs (challenges by settings)")};
}

} // namespace

// The options live in a shared_ptr because the parser keeps references to its fields and fills
// them after this function has returned; the callback's copy of the pointer keeps them alive.
// --track is declared before --instances, and that before --count, because each excludes() needs
// the option it names.
void add_bench_command(CLI::App& app) {
  auto options = std::make_shared<BenchOptions>();
  CLI::App* bench = app.add_subcommand(
      "bench", "solve a batch of challenges, each in its own child process, and summarize");
  auto* track =
      bench
          ->add_option("--track", options->track,
                       "generate the challenges: num_variables=N,clauses_to_variables_ratio=R")
          ->type_name("TRACK");
  auto* instances =
      bench
          ->add_option("--instances", options->instances,
                       "DIMACS files (plain, gzip, xz, bzip2 or zstd), folders (every *.cnf and "
                       "*.dimacs under them, in byte order of their paths) and @LIST files (one "
                       "path a line, relative to the list's folder)")
          ->type_name("PATH")
          ->excludes(track);
  bench->add_option("--count", options->count, "how many challenges to generate (with --track)")
      ->type_name("N")
      ->excludes(instances);
  bench
      ->add_option("--seed-base", options->seed_base,
                   "seed of challenge 0; challenge i adds i to its first 8 bytes read as a "
                   "little-endian integer (with --instances, the seed each solver is handed)")
      ->type_name("HEX64")
      ->default_str("all zero bytes");
  // default_str changes only the help text. `jobs` stays empty and plan_of picks the number of
  // cores itself; --timeout, by contrast, shows its variable's real initial value.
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
      ->add_option("--cpu-limit", options->cpu_limit,
                   "the CPU-time limit of one challenge, whole seconds (RLIMIT_CPU; 0: none); a "
                   "child that reaches it counts as timeout")
      ->type_name("SECONDS")
      ->default_str("0 (none)");
  bench
      ->add_option("--memory-limit", options->memory_limit,
                   "refuse any allocation of the module that would take the host allocator's "
                   "outstanding bytes past BYTES (reading an instance is held to it as well); "
                   "a child refused so counts as memory")
      ->type_name("BYTES")
      ->default_str("no limit");
  bench
      ->add_option("--address-space-limit", options->address_space_limit,
                   "RLIMIT_AS of each child, in bytes; a child that runs out counts as memory")
      ->type_name("BYTES")
      ->default_str("no limit");
  bench
      ->add_option("--shard", options->shard,
                   "run only the challenges whose index i has i mod N = K, with the seeds and "
                   "indices of the whole batch")
      ->type_name("K/N")
      ->default_str("the whole batch");
  bench->add_flag("--solutions", options->solutions,
                  "add the Solution text of each last delivery to the rows");
  // The check limits the text to these three words, so run_bench can compare strings without
  // handling an unknown format.
  bench
      ->add_option("--format", options->format,
                   "table (a summary), json (one object per line) or csv (one row per "
                   "challenge); rows are written as each challenge finishes, and the summary "
                   "then goes to standard error (or --summary FILE)")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "json", "csv"}));
  bench
      ->add_option("--plot", options->plot,
                   "write an SVG cactus plot (solved against fuel and against seconds, one line "
                   "per setting)")
      ->type_name("FILE.svg");
  bench
      ->add_option("--scatter", options->scatter,
                   "write an SVG scatter plot of the first two settings, challenge by challenge")
      ->type_name("FILE.svg");
  // TakeAll keeps every use of the option in order; that order gives the modules their places for
  // --hyperparameters-for and picks the two that --scatter draws.
  bench
      ->add_option("--module", options->modules,
                   "a solver module to run; given twice or more, every challenge goes through "
                   "each, and the summary compares them")
      ->type_name("PATH")
      ->default_str("lib/libvelunder.so beside the kel executable's bin/")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  options->hyperparameters_given =
      bench
          ->add_option("--hyperparameters", options->hyperparameters,
                       "the hyperparameters text (a JSON object) of every call")
          ->type_name("TEXT")
          ->default_str("absent (no text)");
  // type_size(2) makes each use take two texts, so the flattened vector holds whole pairs, as
  // settings_of expects.
  bench
      ->add_option("--hyperparameters-for", options->hyperparameters_for,
                   "the text for one --module instead, named by its path or its place (from 1)")
      ->type_name("MODULE TEXT")
      ->type_size(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  bench
      ->add_option("--expected", options->expected,
                   "the known status of instances: CSV (KEY,STATUS, or a header naming "
                   "status and hash or instance) or JSON lines; KEY is a content hash or a path "
                   "relative to the file")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  bench
      ->add_option("--label-with", options->label_with,
                   "label the challenges --expected leaves unknown by running this solver "
                   "(DIMACS on its standard input, status 10 or 20) under the same limits, "
                   "before the batch")
      ->type_name("SOLVER");
  bench
      ->add_option("--label-cache", options->label_cache,
                   "where labels are kept for the next run, by hash")
      ->type_name("FILE")
      ->default_str("labels.jsonl beside --rows FILE; none without --rows");
  bench
      ->add_option("--rows", options->rows,
                   "also write every row to FILE, as JSON lines (a FILE that holds rows "
                   "already needs --resume)")
      ->type_name("FILE");
  bench->add_flag("--resume", options->resume,
                  "with --rows: keep the rows FILE holds, run only the challenges they lack "
                  "(a torn last line is dropped) and summarize them all");
  bench
      ->add_option("--summary", options->summary,
                   "write the summary to FILE (with --format json or csv, instead of standard "
                   "error)")
      ->type_name("FILE");
  bench->footer(exit_status_footer("bench"));
  // Set directly rather than through set_action, because run_bench returns no status: it ends
  // normally for 0 and throws ExitError otherwise.
  bench->callback([options] { run_bench(*options); });
}

} // namespace kel::host
