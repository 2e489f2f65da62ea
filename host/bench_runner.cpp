/*
 * Flattens the shard's challenges and the settings into one range of job numbers and lets a
 * ChildPool work through it with three callbacks. The first launches a child for a job or passes
 * it over, the second turns an ended child into a finished row and hands it to the sink, and the
 * third words the progress. They share the counters `done` and `solved` and the result `run` by
 * reference, and each finds its challenge and setting again from the job number alone.
 */
#include "host/bench_runner.h"

#include "host/child_pool.h"
#include "host/cli.h"
#include "host/report_text.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace kel::host {

BatchRun run_batch(const Plan& plan, const RowSink& sink,
                   const std::function<bool(std::size_t, std::uint64_t)>& held,
                   const std::function<std::optional<Satisfiability>(const Row&)>& expected) {
  const std::size_t settings = plan.settings.size();
  BatchRun run;
  run.rows.resize(settings);
  ChildPool pool(plan.jobs);
  // Job j is the shard's challenge j / settings through setting j % settings.
  auto job_of = [&](std::uint64_t j) {
    // With 3 settings, job 7 is the shard's challenge 2 through setting 1. The job borrows the
    // module and the hyperparameters from `plan` by pointer, so `plan` has to outlive every job
    // made here.
    SolveJob job;
    const BenchSetting& setting = plan.settings[j % settings];
    job.module_path = setting.setting.module;
    job.module = setting.module.get();
    job.hyperparameters = &setting.setting.hyperparameters;
    job.source = plan.source(plan.index_of(j / settings));
    job.batch = plan.batch;
    job.solution = plan.solutions;
    return job;
  };
  std::uint64_t done = 0, solved = 0;
  const auto start = std::chrono::steady_clock::now();
  run.interrupted_by = pool.run(
      plan.size() * settings,
      [&](std::uint64_t j) -> std::optional<ChildLaunch> {
        if (held(j % settings, plan.index_of(j / settings))) return std::nullopt;
        ChildLaunch launch;
        launch.timeout_ms = plan.batch.timeout_ms;
        // The job is captured by value because `launch.main` leaves this callback inside the
        // returned launch, after its locals are gone.
        launch.main = [job = job_of(j)](int report) { run_solve_child(job, report); };
        return launch;
      },
      [&](std::uint64_t j, const ChildEnd& end) {
        const SolveJob job = job_of(j);
        Row row = solve_row(job, end);
        row.index = plan.index_of(j / settings);
        row.setting = plan.settings[j % settings].setting;
        row.kel_version = plan.kel_version;
        row.host = plan.host;
        // `expected` is called once the index and the setting are filled in, so it can go by them,
        // and before the row is written, so both outputs carry the status.
        row.expected = expected(row);
        ++done;
        if (row.outcome == Outcome::solved) ++solved;
        if (sink.line) pool.write_stdout(sink.line(row));
        if (sink.file >= 0) {
          const std::string line = row_json(row) + "\n";
          // A failed write throws out of the callback, so the caller gets an ExitError and no
          // BatchRun.
          if (!write_all(sink.file, line.data(), line.size()))
            throw ExitError{exit_unwritten, "--rows " + shown_path(sink.file_name) +
                                                ": cannot write: " + std::strerror(errno)};
        }
        // The row is moved from here, so this has to stay after both writes.
        run.rows[j % settings].push_back(std::move(row));
      },
      [&] {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // 30 jobs done of 120 after 10 s give 3.0/s and 30 s left; a rate of 0 gives 0 s left, not
        // a division by zero.
        const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
        const std::uint64_t total = plan.size() * settings;
        return formatted("%llu/%llu done, %llu solved, %.1f/s, %.0f s left",
                         static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(total),
                         static_cast<unsigned long long>(solved), rate,
                         rate > 0 ? static_cast<double>(total - done) / rate : 0.0);
      });
  return run;
}

} // namespace kel::host
