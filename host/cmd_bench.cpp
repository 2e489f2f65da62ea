// kel bench: solve N generated challenges, each in a child process of its own (fork, then the
// same call as kel solve, the figures sent back through a pipe), J children at a time. A child
// that the module ends on an exhausted budget (87) or the host ends on a refused allocation (3)
// counts as unsolved; the others are not disturbed.
#include "host/bench_plot.h"
#include "host/challenge_input.h"
#include "host/cli.h"
#include "host/output_file.h"
#include "host/solve_report.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel/core/failure.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kel::host {

namespace {

struct BenchOptions {
  std::string track;
  std::string count;
  std::string seed_base;
  std::string jobs;
  std::string fuel = std::to_string(default_fuel);
  std::string format = "table";
  std::string plot;
  std::string module_path;
};

// What a child sends back: plain bytes, well under PIPE_BUF, written once.
struct ChildReport {
  std::int64_t deliveries;
  std::int64_t fuel_used;
  std::int64_t max_memory_usage;
  std::int64_t total_memory_usage;
  std::uint64_t runtime_signature;
  double seconds;
  bool satisfied;
  bool has_error;
  char error[200];
};
static_assert(sizeof(ChildReport) < PIPE_BUF);

struct Row {
  std::uint64_t index = 0;
  satisfiability::Seed seed{};
  int status = 0; // the child's exit status; -1 when it ended by a signal
  bool solved = false;
  std::int64_t deliveries = 0;
  std::int64_t fuel_used = 0;
  double seconds = 0;
  std::int64_t max_memory_usage = 0;
  std::int64_t total_memory_usage = 0;
  std::uint64_t runtime_signature = 0;
  std::string error;
};

[[noreturn]] void run_child(const Module& module, const satisfiability::Track& track,
                            const satisfiability::Seed& seed, std::int64_t budget, int out) {
  // The module writes on standard output only when it ends the process: its signature line then
  // travels through the same pipe as the report. Failure reports on standard error do not
  // belong in the bench's output.
  dup2(out, STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ChildReport report{};
  try {
    satisfiability::Challenge challenge = satisfiability::Challenge::generate_instance(seed, track);
    SolveResult result = solve_once(module, challenge, std::nullopt, budget);
    report.deliveries = static_cast<std::int64_t>(result.outcome.deliveries);
    report.fuel_used = result.fuel_used();
    report.max_memory_usage = result.outcome.after.max_memory_usage;
    report.total_memory_usage = result.outcome.after.total_memory_usage;
    report.runtime_signature = result.outcome.after.runtime_signature;
    report.seconds = result.outcome.seconds;
    report.satisfied = result.succeeded();
    if (result.outcome.error) {
      report.has_error = true;
      std::snprintf(report.error, sizeof report.error, "%s", result.outcome.error->c_str());
    }
  } catch (const Failure& failure) {
    report.has_error = true;
    std::snprintf(report.error, sizeof report.error, "cannot generate: %s", failure.message);
  }
  ssize_t written = write(out, &report, sizeof report);
  _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 4);
}

struct Running {
  std::uint64_t index;
  int pipe;
  std::chrono::steady_clock::time_point start;
};

std::string read_all(int fd) {
  std::string data;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank.
  std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

class Progress {
public:
  Progress(std::uint64_t total) : total_(total), on_(isatty(STDERR_FILENO) == 1) {}
  void update(std::uint64_t done, std::uint64_t solved) {
    if (!on_) return;
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
    std::fprintf(stderr, "\r\033[K%llu/%llu done, %llu solved, %.1f/s, %.0f s left",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                 static_cast<unsigned long long>(solved), rate, left);
    std::fflush(stderr);
  }
  void finish() {
    if (on_) std::fprintf(stderr, "\r\033[K");
  }

private:
  std::uint64_t total_;
  bool on_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::vector<Row> run_all(const Module& module, const satisfiability::Track& track,
                         const satisfiability::Seed& base, std::uint64_t count, std::int64_t jobs,
                         std::int64_t budget) {
  std::vector<Row> rows(count);
  std::map<pid_t, Running> running;
  std::uint64_t next = 0, done = 0, solved = 0;
  Progress progress(count);
  std::fflush(stdout);
  std::fflush(stderr);
  while (done < count) {
    while (next < count && static_cast<std::int64_t>(running.size()) < jobs) {
      int fds[2];
      if (pipe(fds) != 0) throw ExitError{exit_usage, "cannot create a pipe"};
      satisfiability::Seed seed = offset_seed(base, next);
      rows[next].index = next;
      rows[next].seed = seed;
      pid_t pid = fork();
      if (pid < 0) throw ExitError{exit_usage, "cannot fork a child process"};
      if (pid == 0) {
        close(fds[0]);
        run_child(module, track, seed, budget, fds[1]);
      }
      close(fds[1]);
      running[pid] = Running{next, fds[0], std::chrono::steady_clock::now()};
      ++next;
    }
    int wstatus = 0;
    pid_t pid = waitpid(-1, &wstatus, 0);
    if (pid < 0) throw ExitError{exit_usage, "lost track of the child processes"};
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Running child = it->second;
    running.erase(it);
    Row& row = rows[child.index];
    row.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    std::string received = read_all(child.pipe);
    close(child.pipe);
    ChildReport report{};
    if (received.size() == sizeof report) std::memcpy(&report, received.data(), sizeof report);
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - child.start).count();
    if (row.status == 0 && received.size() == sizeof report) {
      row.solved = report.satisfied;
      row.deliveries = report.deliveries;
      row.fuel_used = report.fuel_used;
      row.seconds = report.seconds;
      row.max_memory_usage = report.max_memory_usage;
      row.total_memory_usage = report.total_memory_usage;
      row.runtime_signature = report.runtime_signature;
      if (report.has_error) row.error = report.error;
    } else {
      row.seconds = elapsed;
      if (row.status == exit_exhausted) {
        row.fuel_used = budget;
        row.error = "fuel exhausted";
        // "\nRuntime signature: N\n", as the module printed it before ending the child.
        std::size_t at = received.find("Runtime signature: ");
        if (at != std::string::npos)
          row.runtime_signature = std::strtoull(received.c_str() + at + 19, nullptr, 10);
      } else if (row.status == exit_refused) {
        row.error = "allocation refused";
      } else if (row.status < 0) {
        row.error = std::string("ended by signal ") + strsignal(WTERMSIG(wstatus));
      } else {
        row.error = "child ended with status " + std::to_string(row.status);
      }
    }
    ++done;
    if (row.solved) ++solved;
    progress.update(done, solved);
  }
  progress.finish();
  return rows;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void print_rows(const std::vector<Row>& rows, const std::string& format) {
  if (format == "csv")
    std::printf("index,seed,solved,status,error,deliveries,fuel_used,seconds,max_memory_usage,"
                "total_memory_usage,runtime_signature\n");
  for (const Row& r : rows) {
    std::string seed = satisfiability::format_seed_hex(r.seed);
    if (format == "csv") {
      std::printf("%llu,%s,%s,%d,%s,%lld,%lld,%.6f,%lld,%lld,%llu\n",
                  static_cast<unsigned long long>(r.index), seed.c_str(),
                  r.solved ? "true" : "false", r.status, csv_field(r.error).c_str(),
                  static_cast<long long>(r.deliveries), static_cast<long long>(r.fuel_used),
                  r.seconds, static_cast<long long>(r.max_memory_usage),
                  static_cast<long long>(r.total_memory_usage),
                  static_cast<unsigned long long>(r.runtime_signature));
    } else {
      std::printf(
          "{\"index\":%llu,\"seed\":\"%s\",\"solved\":%s,\"status\":%d,\"error\":%s,"
          "\"deliveries\":%lld,\"fuel_used\":%lld,\"seconds\":%.6f,"
          "\"max_memory_usage\":%lld,\"total_memory_usage\":%lld,"
          "\"runtime_signature\":\"%llu\"}\n",
          static_cast<unsigned long long>(r.index), seed.c_str(), r.solved ? "true" : "false",
          r.status, r.error.empty() ? "null" : json_string(r.error).c_str(),
          static_cast<long long>(r.deliveries), static_cast<long long>(r.fuel_used), r.seconds,
          static_cast<long long>(r.max_memory_usage), static_cast<long long>(r.total_memory_usage),
          static_cast<unsigned long long>(r.runtime_signature));
    }
  }
}

void print_summary(const std::vector<Row>& rows, const std::string& track, double wall) {
  std::vector<double> fuel, seconds;
  std::int64_t peak = 0;
  std::size_t solved = 0;
  for (const Row& r : rows) {
    fuel.push_back(static_cast<double>(r.fuel_used));
    seconds.push_back(r.seconds);
    peak = std::max(peak, r.max_memory_usage);
    if (r.solved) ++solved;
  }
  auto fuel_text = [](double v) { return grouped(static_cast<std::int64_t>(v)); };
  std::printf("track:       %s\n", track.c_str());
  std::printf("solved:      %zu/%zu (%.1f%%)\n", solved, rows.size(),
              rows.empty() ? 0.0 : 100.0 * static_cast<double>(solved) / rows.size());
  std::printf("fuel used:   median %s, p90 %s, max %s\n", fuel_text(percentile(fuel, 0.5)).c_str(),
              fuel_text(percentile(fuel, 0.9)).c_str(), fuel_text(percentile(fuel, 1.0)).c_str());
  std::printf("seconds:     median %.4f, p90 %.4f\n", percentile(seconds, 0.5),
              percentile(seconds, 0.9));
  std::printf("peak memory: %s\n", human_bytes(static_cast<double>(peak)).c_str());
  std::printf("wall time:   %.2f s\n", wall);
  std::map<std::string, std::size_t> failures;
  for (const Row& r : rows)
    if (!r.solved) ++failures[r.error.empty() ? "not satisfied" : r.error];
  for (const auto& [why, n] : failures)
    std::printf("unsolved:    %zu %s\n", n, why.c_str());
}

void run_bench(const BenchOptions& options) {
  satisfiability::Track track = track_option("--track", options.track);
  std::uint64_t count = static_cast<std::uint64_t>(integer_option("--count", options.count, 1));
  satisfiability::Seed base = seed_option("--seed-base", options.seed_base);
  std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::int64_t jobs =
      options.jobs.empty() ? cores : integer_option("--jobs", options.jobs, 1, 4096);
  std::int64_t budget = integer_option("--fuel", options.fuel, 0);
  std::unique_ptr<Module> module =
      load_module(options.module_path.empty() ? default_module_path() : options.module_path);

  auto start = std::chrono::steady_clock::now();
  std::vector<Row> rows = run_all(*module, track, base, count, jobs, budget);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (options.format == "table")
    print_summary(rows, satisfiability::write_track(track), wall);
  else
    print_rows(rows, options.format);
  finish_stdout();

  if (!options.plot.empty()) {
    std::vector<PlotPoint> points;
    for (const Row& r : rows)
      points.push_back({r.solved, static_cast<double>(r.fuel_used), r.seconds});
    std::string svg = cactus_plot_svg(points, satisfiability::write_track(track));
    OutputFile out("--plot", options.plot);
    out.write(svg);
    out.commit();
  }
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
      ->default_str(std::to_string(default_fuel) + " (2^63-1)");
  bench
      ->add_option("--format", options->format,
                   "table (a summary), json (one object per line) or csv (one row per "
                   "challenge)")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "json", "csv"}));
  bench
      ->add_option("--plot", options->plot,
                   "write an SVG cactus plot (solved against fuel and against seconds)")
      ->type_name("FILE.svg");
  bench->add_option("--module", options->module_path, "the solver module to load")
      ->type_name("PATH")
      ->default_str("lib/libvelunder.so beside the kel executable's bin/");
  bench->footer("Exit status: 0 every challenge ran (solved or not), 2 usage or input error, 3 out "
                "of memory, 4 output not written.");
  bench->callback([options] { run_bench(*options); });
}

} // namespace kel::host
