// kel bench as a benchmarker drives it, over the committed instance set and the scripted
// stand-in module (scripted_module.cpp), whose script picks each challenge's behaviour by its
// index: instance sets and their hashes, every limit and outcome with what its row knows,
// expected statuses and labels, resumed rows, the summary beside json and csv rows, and two
// settings compared on the same challenges.
#include "tests/host/bench_files.h"
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <regex>
#include <sys/stat.h>

namespace kel::test {
namespace {

const std::string kScripted = KEL_SCRIPTED_MODULE;
// Satisfiable at once for the scripted solver's DPLL, whatever the seed.
const std::string kEasyTrack = "num_variables=20,clauses_to_variables_ratio=2000";

std::string script(const std::string& letters) {
  return R"({"script":")" + letters + R"("})";
}

// `kel bench --module <scripted> ARGS`.
KelRun bench(std::vector<std::string> args) {
  args.insert(args.begin(), {"bench", "--module", kScripted});
  return run_kel(args);
}

// JSON rows by index (one setting).
std::map<int, Fields> rows_by_index(const std::string& out) {
  std::map<int, Fields> rows;
  for (const std::string& line : lines_of(out)) {
    Fields f = parse_flat_object(line);
    rows[std::stoi(f["index"])] = f;
  }
  return rows;
}

bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(KelBenchInstances, EveryFileOfASetIsNamedByItsPathAndItsContent) {
  KelRun run = bench({"--instances", fixture_set(), "--format", "json", "--jobs", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<int, Fields> rows = rows_by_index(run.out);
  ASSERT_EQ(rows.size(), 6u) << run.out;
  // A folder's files at any depth, in the byte order of their paths.
  const char* in_order[] = {"more/unsat-pigeons.cnf", "sat-bzip2.cnf.bz2", "sat-gzip.cnf.gz",
                            "sat-plain.cnf",          "sat-xz.cnf.xz",     "sat-zstd.cnf.zst"};
  for (int i = 0; i < 6; ++i) {
    Fields& row = rows[i];
    EXPECT_EQ(row["instance"], fixture(in_order[i])) << i;
    // The content hash, computed with coreutils from the decompressed text.
    EXPECT_EQ(row["hash"], fixture_hash(in_order[i])) << in_order[i];
    EXPECT_EQ(row["track"], "null");
    EXPECT_EQ(row["count"], "6");
    EXPECT_EQ(row["module"], kScripted);
    EXPECT_EQ(row["outcome"], i == 0 ? "unsolved" : "solved") << in_order[i];
  }
  EXPECT_TRUE(has_line(run.err,
                       "instances:   6 files (index 0: " + fixture("more/unsat-pigeons.cnf") + ")"))
      << run.err;

  // A list keeps its order, its paths relative to the list's folder.
  KelRun listed = bench({"--instances", "@" + fixture("list.txt"), "--format", "json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::map<int, Fields> list_rows = rows_by_index(listed.out);
  ASSERT_EQ(list_rows.size(), 3u) << listed.out;
  EXPECT_EQ(list_rows[0]["instance"], fixture_set() + "/sat-gzip.cnf.gz");
  EXPECT_EQ(list_rows[1]["instance"], fixture_set() + "/sat-xz.cnf.xz");
  EXPECT_EQ(list_rows[2]["instance"], fixture_set() + "/more/unsat-pigeons.cnf");

  KelRun refused = bench({"--instances", fixture_set() + "/nothing-here.cnf"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "kel: --instances " + fixture_set() + "/nothing-here.cnf: no such file or folder\n");
  KelRun both = bench({"--instances", fixture_set(), "--track", kEasyTrack});
  EXPECT_EQ(both.status, 2);
}

// The readers of kel solve and kel verify take what kel bench takes; a damaged file is one line
// in the decoder's words, and in a batch an error row that names it.
TEST(KelBenchInstances, EveryReaderTakesTheCompressedForms) {
  for (const FixtureInstance& instance : kFixtureInstances) {
    const std::string path = fixture(instance.name);
    KelRun solved = run_kel({"solve", "--module", kScripted, "--dimacs", path, "--format", "json"});
    const bool sat = std::string(instance.status) == "sat";
    EXPECT_EQ(solved.status, sat ? 0 : 1) << instance.name << ": " << solved.err;
    if (!sat) continue;
    const std::string bits = parse_flat_object(lines_of(solved.out).at(0))["solution"];
    KelRun verified = run_kel({"verify", "--dimacs", path, "--solution", bits});
    EXPECT_EQ(verified.status, 0) << instance.name << ": " << verified.out << verified.err;
  }
  TempFolder folder;
  std::string xz = read_whole(fixture("sat-xz.cnf.xz"));
  xz[xz.size() / 2] ^= 0x55;
  const std::string damaged = folder.file("damaged.cnf.xz", xz);
  KelRun solve = run_kel({"solve", "--dimacs", damaged});
  EXPECT_EQ(solve.status, 2);
  EXPECT_EQ(solve.err.rfind("kel: --dimacs " + damaged + ": the xz data ", 0), 0u) << solve.err;
  EXPECT_EQ(std::count(solve.err.begin(), solve.err.end(), '\n'), 1) << solve.err;

  KelRun batch = bench({"--instances", damaged, "--format", "json"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  Fields row = parse_flat_object(lines_of(batch.out).at(0));
  EXPECT_EQ(row["outcome"], "error");
  EXPECT_EQ(row["error"].rfind("the xz data ", 0), 0u) << row["error"];
  EXPECT_EQ(row["hash"], "null") << "never read, so not known";
}

// One challenge of each behaviour, each ended by its own limit: the row says which, and what
// the child never reported is null.
TEST(KelBenchInstances, EachLimitEndsItsChallengeAndItsRowSaysWhich) {
  const auto start = std::chrono::steady_clock::now();
  KelRun run = bench({"--track", kEasyTrack, "--count", "9", "--jobs", "9", "--hyperparameters",
                      script("sutcmfekw"), "--timeout", "6", "--cpu-limit", "1", "--memory-limit",
                      "67108864", "--fuel", "100000", "--format", "csv"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 10u) << run.out;
  std::map<int, Fields> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    Fields f = csv_record(lines[0], lines[i]);
    rows[std::stoi(f["index"])] = f;
  }
  const struct {
    char letter;
    const char* outcome;
    const char* limit_hit;
    int status;
    bool returned; // the call's own figures are known
  } cases[] = {
      {'s', "solved", "", 0, true},
      {'u', "unsolved", "", 0, true},
      {'t', "timeout", "wall", 128 + SIGKILL, false},
      {'c', "timeout", "cpu", 128 + SIGXCPU, false},
      {'m', "memory", "memory", 3, false},
      {'f', "fuel", "fuel", 87, false},
      {'e', "error", "", 0, true},
      {'k', "error", "", 128 + SIGABRT, false},
      {'w', "unsolved", "", 0, true},
  };
  for (int i = 0; i < 9; ++i) {
    const auto& c = cases[i];
    Fields& row = rows[i];
    EXPECT_EQ(row["outcome"], c.outcome) << c.letter;
    EXPECT_EQ(row["limit_hit"], c.limit_hit) << c.letter;
    EXPECT_EQ(row["status"], std::to_string(c.status)) << c.letter;
    EXPECT_EQ(row["deliveries"].empty(), !c.returned) << c.letter;
    EXPECT_FALSE(row["wall_seconds"].empty()) << c.letter;
    EXPECT_FALSE(row["cpu_seconds"].empty()) << c.letter;
    EXPECT_FALSE(row["max_rss_bytes"].empty()) << c.letter;
    EXPECT_EQ(row["cpu_limit"], "1");
    EXPECT_EQ(row["memory_limit"], "67108864");
  }
  // The sleeper used no CPU and met the wall clock; the spinner met its CPU time first. The wall
  // limit leaves the spinner room on a loaded machine; the kernel ends it on its own tick, which
  // its usage may show a little short of the second.
  EXPECT_GE(std::stod(rows[2]["wall_seconds"]), 6.0);
  EXPECT_LT(std::stod(rows[2]["cpu_seconds"]), 0.5);
  EXPECT_GE(std::stod(rows[3]["cpu_seconds"]), 0.9);
  EXPECT_LT(std::stod(rows[3]["wall_seconds"]), 5.9);
  EXPECT_LT(seconds, 30) << "every child ended by its limit";
  // The refused allocation was the one past the limit: the module held all but a block of it,
  // and counts the refused block too (its counters move before each request).
  EXPECT_GT(std::stoll(rows[4]["max_memory_usage"]), 62ll << 20);
  EXPECT_LE(std::stoll(rows[4]["max_memory_usage"]), 65ll << 20);
  // The exhausted budget is spent, the signature printed; the deliveries were never reported.
  EXPECT_EQ(rows[5]["fuel_used"], "100000");
  EXPECT_TRUE(std::regex_match(rows[5]["runtime_signature"], std::regex("[0-9]+")));
  EXPECT_EQ(rows[6]["error"], "scripted error");
  EXPECT_EQ(rows[7]["error"], "ended by signal Aborted");
  // A timed-out child's fuel and signature are not known.
  EXPECT_EQ(rows[2]["fuel_used"], "");
  EXPECT_EQ(rows[2]["runtime_signature"], "");

  // The summary, on standard error: the wrong model first, then every outcome counted.
  const std::vector<std::string> summary = lines_of(run.err);
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(summary[0], "WRONG:       1 answer contradicts what is known: index 8 delivered a "
                        "model that fails the check");
  EXPECT_TRUE(has_line(run.err, "outcomes:    1 solved, 2 unsolved, 1 fuel, 2 timeout, 1 memory, "
                                "2 error"))
      << run.err;
  EXPECT_TRUE(has_line(run.err, "limits:      fuel 100,000, time 6 s, CPU time 1 s, memory 64.0 "
                                "MiB per challenge"))
      << run.err;
}

// Under an address-space limit each child is a fresh kel held to it whole: the module gets
// what the limit leaves, and the row names the limit.
TEST(KelBenchInstances, AnAddressSpaceLimitHoldsTheWholeChild) {
  if (kSanitizedBuild) GTEST_SKIP() << "address-space caps need the plain build";
  for (long long limit : {100ll << 20, 300ll << 20}) {
    KelRun run = bench({"--track", kEasyTrack, "--count", "2", "--hyperparameters", script("ms"),
                        "--address-space-limit", std::to_string(limit), "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<int, Fields> rows = rows_by_index(run.out);
    EXPECT_EQ(rows[0]["outcome"], "memory") << limit;
    EXPECT_EQ(rows[0]["limit_hit"], "address_space") << limit;
    const long long held = std::stoll(rows[0]["max_memory_usage"]);
    EXPECT_GT(held, limit - (40ll << 20)) << "kel itself takes a few MiB of it";
    EXPECT_LT(held, limit);
    EXPECT_EQ(rows[1]["outcome"], "solved") << "the limit leaves room for a small call";
  }
}

TEST(KelBenchInstances, ExpectedStatusesSplitWhatWasNotSolved) {
  // Challenge 0 is the unsatisfiable one; 4 (sat-xz) is given up on at once.
  for (const char* file : {"expected.csv", "expected.jsonl"}) {
    KelRun run = bench({"--instances", fixture_set(), "--expected", fixture(file),
                        "--hyperparameters", script("ssssus"), "--format", "json"});
    ASSERT_EQ(run.status, 0) << file << ": " << run.err;
    std::map<int, Fields> rows = rows_by_index(run.out);
    for (auto& [index, row] : rows)
      EXPECT_EQ(row["expected"], index == 0 ? "unsat" : "sat") << file << " " << index;
    EXPECT_TRUE(has_line(run.err, "expected:    5 sat, 1 unsat, 0 unknown")) << run.err;
    EXPECT_TRUE(has_line(run.err, "not solved:  1 satisfiable (missed), 1 unsatisfiable (nothing "
                                  "to find), 0 of unknown status"))
        << run.err;
    EXPECT_EQ(run.err.find("WRONG"), std::string::npos) << run.err;
  }
  // A satisfiable instance said to be unsatisfiable: its model is checked, so the statement
  // is what is wrong, and it comes first.
  TempFolder folder;
  const std::string wrong = folder.file("wrong.csv", fixture("sat-plain.cnf") + ",unsat\n");
  KelRun run = bench({"--instances", fixture_set(), "--expected", wrong});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("WRONG:       1 answer contradicts what is known: index 3 (" +
                              fixture("sat-plain.cnf") + ") solved, but expected unsatisfiable\n",
                          0),
            0u)
      << run.out;
}

// The labeller answers for what --expected leaves unknown, under the batch's limits, and its
// answers are kept beside the rows for the next run.
TEST(KelBenchInstances, LabelsComeFromTheLabellerAndThenItsCache) {
  TempFolder folder;
  const std::string rows = folder.path() + "/rows.jsonl";
  KelRun first = bench(
      {"--instances", fixture_set(), "--label-with", "cadical", "--rows", rows, "--timeout", "20"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(has_line(first.out, "labels:      0 from --expected, 0 from the cache, 6 by the "
                                  "labelling solver; 0 unknown"))
      << first.out;
  for (const std::string& line : lines_of(read_whole(rows))) {
    Fields row = parse_flat_object(line);
    const std::string name = row["instance"].substr(fixture_set().size() + 1);
    for (const FixtureInstance& instance : kFixtureInstances)
      if (name == instance.name) EXPECT_EQ(row["expected"], instance.status) << name;
  }
  const std::vector<std::string> labels = lines_of(read_whole(folder.path() + "/labels.jsonl"));
  ASSERT_EQ(labels.size(), 6u);
  for (const std::string& label : labels) {
    Fields f = parse_flat_object(label);
    const auto instance =
        std::find_if(std::begin(kFixtureInstances), std::end(kFixtureInstances),
                     [&](const FixtureInstance& i) { return f["hash"] == i.hash; });
    ASSERT_NE(instance, std::end(kFixtureInstances)) << label;
    EXPECT_EQ(f["status"], instance->status) << label;
    EXPECT_EQ(f["labelled_by"], "cadical");
  }

  // Again, beside other rows in the same folder: every label from the cache; --expected first.
  KelRun again = bench({"--instances", fixture_set(), "--label-with", "cadical", "--rows",
                        folder.path() + "/again.jsonl", "--expected", fixture("expected.jsonl")});
  EXPECT_TRUE(has_line(again.out, "labels:      6 from --expected, 0 from the cache, 0 by the "
                                  "labelling solver; 0 unknown"))
      << again.out;
  KelRun cached = bench({"--instances", fixture_set(), "--label-with", "cadical", "--rows",
                         folder.path() + "/cached.jsonl"});
  EXPECT_TRUE(has_line(cached.out, "labels:      0 from --expected, 6 from the cache, 0 by the "
                                   "labelling solver; 0 unknown"))
      << cached.out;

  // Generated challenges are labelled as well: satisfiable and not, by their clauses.
  KelRun generated =
      bench({"--track", "num_variables=20,clauses_to_variables_ratio=4267", "--count", "6",
             "--label-with", "cadical", "--format", "json", "--timeout", "20"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  for (auto& [index, row] : rows_by_index(generated.out)) {
    EXPECT_NE(row["expected"], "null") << index;
    // The scripted DPLL decides each: what it solved is what the labeller calls satisfiable.
    EXPECT_EQ(row["outcome"] == "solved", row["expected"] == "sat") << index;
  }
}

TEST(KelBenchInstances, ALabellerThatGivesNoAnswerWithinTheLimitLeavesItUnknown) {
  TempFolder folder;
  // It starts a process of its own, which must end with it.
  const std::string pids = folder.path() + "/pids";
  const std::string silent =
      folder.file("silent-solver", "#!/bin/sh\nsleep 60 &\necho $! >> '" + pids + "'\nwait\n");
  chmod(silent.c_str(), 0755);
  const std::string cache = folder.path() + "/labels.jsonl";
  const auto start = std::chrono::steady_clock::now();
  KelRun run = bench({"--instances", fixture_set(), "--label-with", silent, "--label-cache", cache,
                      "--timeout", "0.5", "--jobs", "6"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has_line(run.out, "labels:      0 from --expected, 0 from the cache, 0 by the "
                                "labelling solver; 6 unknown"))
      << run.out;
  EXPECT_EQ(run.out.find("expected:"), std::string::npos) << run.out;
  EXPECT_EQ(read_whole(cache), "") << "nothing definite to keep";
  EXPECT_LT(seconds, 30) << "the labeller was ended at the time limit";
  const std::vector<std::string> started = lines_of(read_whole(pids));
  EXPECT_EQ(started.size(), 6u);
  for (const std::string& pid : started)
    EXPECT_TRUE(eventually("the labeller's own process ends", [&] {
      return kill(std::stoi(pid), 0) != 0;
    })) << pid;

  KelRun missing = bench({"--instances", fixture_set(), "--label-with", "no-such-solver-here"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kel: --label-with no-such-solver-here: no such program on PATH\n");
  KelRun no_labeller = bench({"--instances", fixture_set(), "--label-cache", cache});
  EXPECT_EQ(no_labeller.status, 2);
  EXPECT_EQ(no_labeller.err, "kel: --label-cache: it keeps the labels of --label-with SOLVER\n");
}

// --rows FILE with --resume keeps the rows there, drops a torn last line and runs only the
// challenges they lack; the summary is of them all.
TEST(KelBenchInstances, AResumedBatchRunsOnlyWhatItsRowsLack) {
  TempFolder folder;
  const std::string rows = folder.path() + "/rows.jsonl";
  const std::vector<std::string> batch = {"--track", kEasyTrack, "--count", "6",
                                          "--rows",  rows,       "--jobs",  "1"};
  KelRun first = bench(batch);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> whole = lines_of(read_whole(rows));
  ASSERT_EQ(whole.size(), 6u);

  // What a killed run leaves: three rows and part of a fourth.
  const std::string kept = whole[0] + "\n" + whole[1] + "\n" + whole[2] + "\n";
  folder.file("rows.jsonl", kept + whole[3].substr(0, whole[3].size() / 2));
  KelRun refused = bench(batch);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "kel: --rows " + rows +
                             ": the file holds rows already; --resume adds to them (or remove "
                             "it)\n");

  std::vector<std::string> resume = batch;
  resume.push_back("--resume");
  KelRun resumed = bench(resume);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find(rows + ":4: the last line is cut short ("), std::string::npos)
      << resumed.err;
  EXPECT_NE(resumed.err.find("): dropped, its challenge runs again"), std::string::npos)
      << resumed.err;
  const std::string after = read_whole(rows);
  EXPECT_EQ(after.rfind(kept, 0), 0u) << "the rows that were there stay as they were";
  std::vector<int> indices;
  for (const std::string& line : lines_of(after))
    indices.push_back(std::stoi(parse_flat_object(line)["index"]));
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(has_line(resumed.out, "challenges:  6")) << resumed.out;
  EXPECT_TRUE(has_line(resumed.out, "solved:      6/6 (100.0%)")) << resumed.out;

  // Another batch's rows are no rows to resume.
  std::vector<std::string> other = resume;
  other.insert(other.end(), {"--fuel", "5000"});
  KelRun mismatch = bench(other);
  EXPECT_EQ(mismatch.status, 2);
  EXPECT_EQ(mismatch.err, "kel: --resume: " + rows +
                              ":1 is a row of another batch: its fuel budgets are "
                              "9223372036854775807, not 5000\n");
  EXPECT_EQ(bench({"--track", kEasyTrack, "--count", "6", "--resume"}).status, 2);
}

// With json or csv rows on standard output, the summary still comes out: on standard error, or
// into --summary FILE.
TEST(KelBenchInstances, TheSummaryComesOutWhateverTheFormat) {
  TempFolder folder;
  const std::string file = folder.path() + "/summary.txt";
  for (const char* format : {"json", "csv"}) {
    KelRun run = bench({"--track", kEasyTrack, "--count", "2", "--format", format});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("track:       " + kEasyTrack + "\n", 0), 0u) << format << run.err;
    EXPECT_TRUE(has_line(run.err, "solved:      2/2 (100.0%)")) << run.err;
    EXPECT_EQ(run.out.find("solved:"), std::string::npos) << "the rows stay rows";

    KelRun to_file =
        bench({"--track", kEasyTrack, "--count", "2", "--format", format, "--summary", file});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.err, "");
    EXPECT_TRUE(has_line(read_whole(file), "solved:      2/2 (100.0%)")) << read_whole(file);
  }
  KelRun table = bench({"--track", kEasyTrack, "--count", "2", "--summary", file});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(read_whole(file), table.out);
}

// Two settings of one module, every challenge through each in turn: the one that solves all
// against the one that gives up on all, and both ways of making the comparison.
TEST(KelBenchInstances, TwoSettingsAreComparedOnTheSameChallenges) {
  TempFolder folder;
  const std::string plot = folder.path() + "/cactus.svg", scatter = folder.path() + "/scatter.svg";
  KelRun run =
      run_kel({"bench",     "--module",  kScripted,  "--module", kScripted, "--hyperparameters-for",
               "2",         script("u"), "--track",  kEasyTrack, "--count", "8",
               "--jobs",    "1",         "--format", "json",     "--plot",  plot,
               "--scatter", scatter});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 16u) << run.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Fields row = parse_flat_object(lines[i]);
    // One child at a time, each challenge through A and then B.
    EXPECT_EQ(row["index"], std::to_string(i / 2)) << lines[i];
    EXPECT_EQ(row["hyperparameters"], i % 2 == 0 ? "null" : script("u")) << lines[i];
    EXPECT_EQ(row["outcome"], i % 2 == 0 ? "solved" : "unsolved") << lines[i];
  }
  // Eight solved by A alone: p = 2 / 2^8.
  const std::string pair = "A vs B:      solved by both 0, only A 8, only B 0, by neither 0 "
                           "(exact McNemar p = 0.00781)";
  EXPECT_TRUE(has_line(run.err, pair)) << run.err;
  EXPECT_TRUE(has_line(run.err, "  fuel A/B:    none solved by both")) << run.err;
  EXPECT_TRUE(has_line(
      run.err,
      "module B:    " + kScripted + " (sha256 " +
          lines_of(run.out)[1].substr(lines_of(run.out)[1].find("\"module_sha256\":\"") + 17, 12) +
          "), hyperparameters " + script("u")))
      << run.err;
  // The charts: two panels each; the cactus a line per setting in each, the scatter its points.
  const std::string cactus = read_whole(plot), points = read_whole(scatter);
  auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(cactus, "class=\"series\""), 4u);
  EXPECT_EQ(count(cactus, "data-series=\"B: "), 2u);
  EXPECT_EQ(count(cactus, "class=\"limit\""), 1u) << "the time limit; the fuel has none";
  EXPECT_EQ(count(points, "data-category=\"only-a\""), 2u);
  EXPECT_EQ(count(points, "r=\"3\"/>"), 2u * 8) << "a point per challenge in each panel";

  // kel report keeps the settings apart unless asked to compare them.
  const std::string rows = folder.file("rows.jsonl", run.out);
  KelRun merged = run_kel({"report", rows});
  EXPECT_EQ(merged.status, 2);
  EXPECT_NE(merged.err.find("rows of different settings: "), std::string::npos) << merged.err;
  EXPECT_NE(merged.err.find("kel report --compare compares them"), std::string::npos);
  KelRun compared = run_kel({"report", "--compare", rows, "--scatter", scatter});
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_TRUE(has_line(compared.out, pair)) << compared.out;

  // The same text for both: identical calls, identical fuel, every ratio 1.
  KelRun same =
      run_kel({"bench", "--module", kScripted, "--module", kScripted, "--hyperparameters-for", "2",
               script("s"), "--track", kEasyTrack, "--count", "6"});
  EXPECT_TRUE(has_line(same.out, "  fuel A/B:    median 1 (95% interval 1 to 1) over 6 solved "
                                 "by both; A less in 0, B less in 0 (sign test p = 1)"))
      << same.out;

  const struct {
    std::vector<std::string> args;
    const char* err;
  } refused[] = {
      {{"--hyperparameters-for", "3", "{}"},
       "kel: --hyperparameters-for 3: names no --module (give its path or its place, from 1)\n"},
      {{"--hyperparameters-for", kScripted, "{}"},
       "kel: --hyperparameters-for " KEL_SCRIPTED_MODULE ": names several --module; give its "
       "place, from 1\n"},
  };
  for (const auto& r : refused) {
    std::vector<std::string> args = {"bench",   "--module", kScripted, "--module", kScripted,
                                     "--track", kEasyTrack, "--count", "1"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    KelRun bad = run_kel(args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, r.err);
  }
  KelRun alone = bench({"--track", kEasyTrack, "--count", "1", "--scatter", scatter});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "kel: --scatter: it draws two settings against each other; give a second "
                       "--module\n");
}

} // namespace
} // namespace kel::test
