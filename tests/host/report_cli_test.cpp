// `kel report`: the rows of shards, run anywhere, merge into the report of the whole batch;
// rows that are not one batch, or not rows, are refused with the file and line that broke it.
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kel::test {
namespace {

// Every challenge here is solved before the solver's first restart, so each delivery is fixed
// by the seed alone, whatever the solver does at a restart with its per-process hash keys.
const std::string kTrack = "num_variables=100,clauses_to_variables_ratio=3000";

std::vector<std::string> bench(std::vector<std::string> extra) {
  std::vector<std::string> args = {"bench",  "--track", kTrack,        "--count",  "10",
                                   "--jobs", "3",       "--solutions", "--format", "json"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines)
    out += l + "\n";
  return out;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The rows of one whole run, written once for all the tests here.
const std::vector<std::string>& whole_rows() {
  static std::vector<std::string> rows = [] {
    KelRun run = run_kel(bench({}));
    EXPECT_EQ(run.status, 0) << run.err;
    return lines_of(run.out);
  }();
  return rows;
}

std::string whole_file() {
  static std::string path = temp_file("whole.jsonl", joined(whole_rows()));
  return path;
}

std::string row_of(std::size_t index) {
  for (const std::string& row : whole_rows())
    if (parse_flat_object(row)["index"] == std::to_string(index)) return row;
  ADD_FAILURE() << "no row " << index;
  return "";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(KelReport, ShardsRunApartMergeIntoTheWholeBatch) {
  ASSERT_EQ(whole_rows().size(), 10u);
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) {
    std::string shard = std::to_string(k) + "/3";
    KelRun run = run_kel(bench({"--shard", shard}));
    ASSERT_EQ(run.status, 0) << shard << ": " << run.err;
    for (const std::string& row : lines_of(run.out))
      EXPECT_EQ(std::stoi(parse_flat_object(row)["index"]) % 3, k) << shard << ": " << row;
    files.push_back(temp_file("shard" + std::to_string(k) + ".jsonl", run.out));
  }
  std::reverse(files.begin(), files.end());
  std::vector<std::string> args = {"report", "--format", "json"};
  args.insert(args.end(), files.begin(), files.end());
  KelRun merged = run_kel(args);
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.err, "");
  std::vector<std::string> rows = lines_of(merged.out);
  ASSERT_EQ(rows.size(), 10u) << merged.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Fields got = parse_flat_object(rows[i]);
    Fields want = parse_flat_object(row_of(i));
    EXPECT_EQ(got["index"], std::to_string(i)) << "merged rows come by index";
    for (const char* key : {"count", "seed", "track", "fuel_budget", "timeout", "outcome"})
      EXPECT_EQ(got[key], want[key]) << i << " " << key;
    EXPECT_EQ(got["outcome"], "solved") << i;
    EXPECT_FALSE(got["solution_text"].empty()) << i;
    EXPECT_EQ(got["solution_text"], want["solution_text"]) << i;
  }

  // The summary says of the merged shards what kel bench says of the whole batch; only the
  // timing and the wall time are a run's own.
  KelRun table = run_kel({"report", files[0], files[1], files[2]});
  KelRun direct = run_kel({"bench", "--track", kTrack, "--count", "10"});
  ASSERT_EQ(table.status, 0) << table.err;
  auto stable = [](const std::string& text) {
    std::string out;
    for (const std::string& line : lines_of(text))
      for (const char* key : {"track:", "challenges:", "limits:", "solved:", "outcomes:"})
        if (line.rfind(key, 0) == 0) out += line + "\n";
    return out;
  };
  EXPECT_EQ(stable(table.out), stable(direct.out)) << table.out << direct.out;
  EXPECT_NE(table.out.find("challenges:  10\n"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("wall time"), std::string::npos) << table.out;
}

// Merging is exact: the same rows, however they are cut into files and in whatever order the
// files come, give the same rows, summary and plot.
TEST(KelReport, TheSameRowsGiveTheSameReportHoweverTheyAreCut) {
  std::vector<std::string> odd, even;
  for (std::size_t i = 0; i < whole_rows().size(); ++i)
    (i % 2 ? odd : even).push_back(whole_rows()[i]);
  std::reverse(odd.begin(), odd.end());
  const std::string a = temp_file("odd.jsonl", joined(odd));
  const std::string b = temp_file("even.jsonl", joined(even));
  std::vector<std::string> sorted = whole_rows();
  std::sort(sorted.begin(), sorted.end(), [](const std::string& x, const std::string& y) {
    return std::stoi(parse_flat_object(x)["index"]) < std::stoi(parse_flat_object(y)["index"]);
  });

  for (const char* format : {"json", "table", "csv"}) {
    KelRun pieces = run_kel({"report", "--format", format, a, b});
    KelRun whole = run_kel({"report", "--format", format, "-"}, joined(whole_rows()));
    ASSERT_EQ(pieces.status, 0) << format << ": " << pieces.err;
    EXPECT_EQ(pieces.out, whole.out) << format;
    if (format == std::string("json")) EXPECT_EQ(pieces.out, joined(sorted));
    if (format == std::string("csv"))
      EXPECT_EQ(lines_of(pieces.out).at(0).substr(0, 12), "index,count,");
  }
  const std::string plot_a = temp_file("a.svg", ""), plot_b = temp_file("b.svg", "");
  EXPECT_EQ(run_kel({"report", "--plot", plot_a, b, a}).status, 0);
  EXPECT_EQ(run_kel({"report", "--plot", plot_b, whole_file()}).status, 0);
  EXPECT_NE(slurp(plot_a).find("</svg>"), std::string::npos);
  EXPECT_EQ(slurp(plot_a), slurp(plot_b));
}

TEST(KelReport, NamesTheChallengesThatNoFileHolds) {
  std::vector<std::string> some;
  for (std::size_t i : {0u, 2u, 3u, 6u, 7u, 8u})
    some.push_back(row_of(i));
  const std::string file = temp_file("some.jsonl", joined(some));

  KelRun table = run_kel({"report", file});
  EXPECT_EQ(table.status, 1);
  EXPECT_NE(table.out.find("missing:     4 of 10: 1, 4-5, 9\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("challenges:  6 of a batch of 10\n"), std::string::npos) << table.out;

  KelRun rows = run_kel({"report", "--format", "json", file});
  EXPECT_EQ(rows.status, 1);
  EXPECT_EQ(lines_of(rows.out).size(), 6u);
  EXPECT_EQ(rows.err, "kel: 4 of 10 challenges have no row: 1, 4-5, 9\n");
}

// `row` with the value of `key` (a number, or a string with its quotes) replaced by `value`.
std::string with(const std::string& row, const std::string& key, const std::string& value) {
  const std::string start = "\"" + key + "\":";
  std::size_t at = row.find(start);
  EXPECT_NE(at, std::string::npos) << key << " in " << row;
  if (at == std::string::npos) return row;
  at += start.size();
  std::size_t end = row[at] == '"' ? row.find('"', at + 1) + 1 : row.find_first_of(",}", at);
  return row.substr(0, at) + value + row.substr(end);
}

const std::string kBadSignature =
    "extra:1: not a row of kel bench: \"runtime_signature\" is not the decimal text of a 64-bit "
    "value";

TEST(KelReport, RefusesRowsOfDifferentBatchesAndLinesThatAreNotRows) {
  // File `rest` holds rows 1..9; each case adds one more file whose first line is the case's.
  std::vector<std::string> rest_rows;
  for (std::size_t i = 1; i < 10; ++i)
    rest_rows.push_back(row_of(i));
  const std::string rest = temp_file("rest.jsonl", joined(rest_rows));
  const std::string row0 = row_of(0);
  const std::string full = "num_variables=100,clauses_to_variables_ratio=3000";
  struct Case {
    const char* name;
    std::string line;
    std::string err; // the whole line on standard error, after "kel: "
  } cases[] = {
      {"another track", replaced(row0, "num_variables=100,", "num_variables=101,"),
       "rows of different tracks: " + full + " (" + rest +
           ":1) and num_variables=101,clauses_to_variables_ratio=3000 (extra:1)"},
      {"another budget", replaced(row0, "\"fuel_budget\":9223372036854775807", "\"fuel_budget\":5"),
       "rows of different fuel budgets: 9223372036854775807 (" + rest + ":1) and 5 (extra:1)"},
      {"another time limit", replaced(row0, "\"timeout\":60", "\"timeout\":0.5"),
       "rows of different time limits: 60 s (" + rest + ":1) and 0.5 s (extra:1)"},
      {"no time limit", replaced(row0, "\"timeout\":60", "\"timeout\":0"),
       "rows of different time limits: 60 s (" + rest + ":1) and none (extra:1)"},
      {"another count", replaced(row0, "\"count\":10", "\"count\":12"),
       "rows of different counts: 10 (" + rest + ":1) and 12 (extra:1)"},
      {"another seed base", replaced(row0, "\"seed\":\"00", "\"seed\":\"07"),
       "rows of different seed bases: " + std::string(64, '0') + " (" + rest + ":1) and 07" +
           std::string(62, '0') + " (extra:1)"},
      {"an index twice", row_of(4), "extra:1: index 4 again (first at " + rest + ":4)"},
      {"not JSON", "hello", "extra:1: not a row of kel bench: expected value at column 1"},
      {"cut short", row0.substr(0, row0.size() / 2), "extra:1: not a row of kel bench: "},
      {"a kel solve report", R"({"deliveries":2,"satisfied":true})",
       "extra:1: not a row of kel bench: no \"index\""},
      {"an unknown key", replaced(row0, "{", "{\"colour\":\"red\","),
       "extra:1: not a row of kel bench: unknown key \"colour\""},
      {"an index past the count", replaced(row0, "\"index\":0", "\"index\":10"),
       "extra:1: not a row of kel bench: \"index\" is not below \"count\""},
      {"an unknown outcome", replaced(row0, "\"outcome\":\"solved\"", "\"outcome\":\"won\""),
       "extra:1: not a row of kel bench: unknown outcome \"won\""},
      // Figures no run can have (a plot of them would not end).
      {"seconds of 1.6e308", with(row0, "seconds", "1.6e308"),
       "extra:1: not a row of kel bench: \"seconds\" is out of range (0 to 1000000000)"},
      {"infinite seconds", with(row0, "seconds", "1e400"),
       "extra:1: not a row of kel bench: number out of range at column "},
      {"negative seconds", with(row0, "seconds", "-0.5"),
       "extra:1: not a row of kel bench: \"seconds\" is out of range (0 to 1000000000)"},
      {"negative fuel", with(row0, "fuel_used", "-1"),
       "extra:1: not a row of kel bench: \"fuel_used\" is negative"},
      {"negative memory", with(row0, "max_memory_usage", "-4096"),
       "extra:1: not a row of kel bench: \"max_memory_usage\" is negative"},
      // The signature as the writer writes it, and nothing else.
      {"a signature with a space", with(row0, "runtime_signature", "\" 5\""), kBadSignature},
      {"a signature with a sign", with(row0, "runtime_signature", "\"+5\""), kBadSignature},
      {"a signature with a leading zero", with(row0, "runtime_signature", "\"05\""), kBadSignature},
      {"a signature past 2^64 - 1", with(row0, "runtime_signature", "\"18446744073709551616\""),
       kBadSignature},
      {"an empty signature", with(row0, "runtime_signature", "\"\""), kBadSignature},
      {"an empty line", "", "extra:1: not a row of kel bench: "},
  };
  for (const Case& c : cases) {
    const std::string extra = temp_file("extra", c.line + "\n");
    KelRun run = run_kel({"report", rest, extra});
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    std::string err = replaced(c.err, "extra:1", extra + ":1");
    if (err.back() == ' ')
      EXPECT_EQ(run.err.rfind("kel: " + err, 0), 0u) << c.name << ": " << run.err;
    else
      EXPECT_EQ(run.err, "kel: " + err + "\n") << c.name;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
  }

  KelRun missing = run_kel({"report", "/nonexistent/rows.jsonl"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kel: /nonexistent/rows.jsonl: cannot open: No such file or directory\n");
  KelRun empty = run_kel({"report", "-"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "kel: no rows in 1 file\n");
}

// A signature at the top of its range is a row like any other.
TEST(KelReport, ReadsTheLargestSignature) {
  const std::string row = with(row_of(0), "runtime_signature", "\"18446744073709551615\"");
  KelRun run = run_kel({"report", "--format", "json", "-"}, row + "\n");
  EXPECT_EQ(run.status, 1) << run.err; // the other nine have no row
  EXPECT_EQ(run.out, row + "\n");
}

// A row holds one index of a batch of any count: the missing ones are counted and named as
// ranges while the rows are walked, in memory that the rows bound (under a cap, a list of every
// missing index would run out of it long before the end).
TEST(KelReport, NamesTheMissingRangesOfAnyBatch) {
  const std::string row = with(with(row_of(5), "count", "1000000000000000000"), "index", "5");
  const KelLimits capped{.address_space = kSanitizedBuild ? -1 : 256ll << 20};
  KelRun table = run_kel({"report", "-"}, row + "\n", capped);
  EXPECT_EQ(table.status, 1) << table.err;
  EXPECT_NE(table.out.find("missing:     999999999999999999 of 1000000000000000000: 0-4, "
                           "6-999999999999999999\n"),
            std::string::npos)
      << table.out;
  KelRun rows = run_kel({"report", "--format", "json", "-"}, row + "\n", capped);
  EXPECT_EQ(rows.status, 1) << rows.err;
  EXPECT_EQ(rows.err, "kel: 999999999999999999 of 1000000000000000000 challenges have no row: "
                      "0-4, 6-999999999999999999\n");

  // Past twenty ranges, the count and the first twenty.
  std::string even;
  for (int i = 0; i < 50; i += 2) {
    char seed[3];
    std::snprintf(seed, sizeof seed, "%02x", i);
    std::string row = with(with(row_of(0), "count", "50"), "index", std::to_string(i));
    even += with(row, "seed", "\"" + std::string(seed) + std::string(62, '0') + "\"") + "\n";
  }
  KelRun many = run_kel({"report", "-"}, even);
  EXPECT_NE(many.out.find("missing:     25 of 50: 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, "
                          "27, 29, 31, 33, 35, 37, 39, ...\n"),
            std::string::npos)
      << many.out;
}

// A row's error is text from elsewhere: in the summary its control bytes are escaped, so it
// can neither set the terminal's title nor forge a line of its own.
TEST(KelReport, QuotesARowsErrorAsEveryMessageDoes) {
  const std::string forged = "\\u001b]0;owned\\u0007\\r\\nsolved:      99/99 (100.0%)";
  std::string row = with(with(row_of(0), "outcome", "\"error\""), "error", "\"" + forged + "\"");
  KelRun run = run_kel({"report", "-"}, row + "\n");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out.find_first_of("\x1b\x07\r"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\nsolved:      99/99"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("error:       1 \\x1b]0;owned\\x07\\r\\nsolved:      99/99"),
            std::string::npos)
      << run.out;
}

// Figures come back as they were written, whatever their size: each number in its shortest
// exact form, never cut to a buffer.
TEST(KelReport, WritesEveryFigureBackExactly) {
  for (const char* seconds : {"1e-07", "123456.789012345", "999999999.5", "0.25"}) {
    const std::string row = with(row_of(0), "seconds", seconds);
    KelRun json = run_kel({"report", "--format", "json", "-"}, row + "\n");
    EXPECT_EQ(json.out, row + "\n") << seconds;
    KelRun csv = run_kel({"report", "--format", "csv", "-"}, row + "\n");
    EXPECT_NE(csv.out.find(std::string(",") + seconds + ","), std::string::npos)
        << seconds << ": " << csv.out;
  }
}

// A shard whose writer died in the middle of a row (a full disk, a SIGKILL) leaves its last
// line without its newline: that line is named and skipped, its challenge has no row, and the
// rest of the merge stands. --strict refuses it; a cut line anywhere else is never skipped.
TEST(KelReport, SkipsATornLastRowUnlessStrict) {
  std::string rows;
  for (std::size_t i = 0; i < 9; ++i)
    rows += row_of(i) + "\n";
  const std::string torn = row_of(9).substr(0, 100);
  const std::string file = temp_file("torn.jsonl", rows + torn);

  KelRun merged = run_kel({"report", "--format", "json", file});
  EXPECT_EQ(merged.status, 1) << merged.err;
  EXPECT_EQ(lines_of(merged.out).size(), 9u);
  std::vector<std::string> err = lines_of(merged.err);
  ASSERT_EQ(err.size(), 2u) << merged.err;
  EXPECT_EQ(err[0].rfind("kel: " + file + ":10: the last line is cut short (", 0), 0u) << err[0];
  EXPECT_NE(err[0].find("): skipped, its challenge has no row"), std::string::npos) << err[0];
  EXPECT_EQ(err[1], "kel: 1 of 10 challenges have no row: 9");

  KelRun strict = run_kel({"report", "--strict", file});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.err.rfind("kel: " + file + ":10: not a row of kel bench: ", 0), 0u)
      << strict.err;

  const std::string inside = temp_file("torn-inside.jsonl", torn + "\n" + rows);
  KelRun refused = run_kel({"report", inside});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.rfind("kel: " + inside + ":1: not a row of kel bench: ", 0), 0u)
      << refused.err;
}

} // namespace
} // namespace kel::test
