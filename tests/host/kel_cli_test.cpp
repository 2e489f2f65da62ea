// The `kel` binary as its users drive it: exit statuses, the JSON report, verify, bench, help.
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace kel::test {
namespace {

// All-false satisfies it, so the module's first delivery already does, solver or not.
const std::string kEasyDimacs = "c all false\np cnf 3 2\n-1 -2 0\n-3 0\n";
// Sixty-four hex digits spell the 32 bytes of a seed. The JSON records below splice this in where
// a challenge needs a seed whose value does not matter to the case.
const std::string zero_seed(64, '0');

// The function-local static writes the file on the first call, and later calls return the same
// path, so the many cases that name this challenge share one file.
std::string easy_file() {
  static std::string path = temp_file("easy.cnf", kEasyDimacs);
  return path;
}

// Every sign pattern over three variables: unsatisfiable, with nothing for preprocessing to
// take away, so the local search never ends.
std::string endless_file() {
  // Any assignment falsifies exactly one of the eight clauses, the one whose three signs are all
  // opposite to it. With 1 true, 2 false and 3 true, that clause is -1 2 -3. Removing a single
  // clause would make the formula satisfiable and the timeout cases that rely on it could end
  // early.
  static std::string path = temp_file("endless.cnf", "p cnf 3 8\n1 2 3 0\n1 2 -3 0\n1 -2 3 0\n"
                                                     "1 -2 -3 0\n-1 2 3 0\n-1 2 -3 0\n"
                                                     "-1 -2 3 0\n-1 -2 -3 0\n");
  // As in easy_file, the file is written once. Runs on this path need a --timeout, because nothing
  // in the formula itself brings the search to an end.
  return path;
}

// True when the first newline is also the last character: "a\n" passes, while "a\nb\n" fails
// because its first newline is at 1 and not at 3. The empty check must come first, since back() on
// an empty string is undefined. A lone "\n" passes too.
bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Takes one byte per variable, 0 or 1, with index 0 standing for variable 1, so {0, 1, 0} sets
// only variable 2. The length is not checked against any challenge, which lets a test build a text
// of the wrong length on purpose.
std::string solution_text(std::vector<std::uint8_t> bits) {
  satisfiability::Solution s{Vec<std::uint8_t>::from(bits.data(), bits.size())};
  return satisfiability::write_solution_text(s);
}

// One run of the binary and what it must give back. input is what the process reads on standard
// input, and it matters only to the cases that pass "-" as a file. An empty args runs kel with no
// subcommand at all.
struct StatusCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int status;
  const char* err_contains; // the one line on standard error, or null for none expected
};

// Walks through the statuses solve, bench and help can end with: 0 or 1 for a call that returned,
// 10 for a satisfied challenge in competition format, 2 for usage or input errors, 3 for a memory
// limit and 124 for a timeout. The competition format also turns a returned error into 0.
TEST(KelSolve, ExitStatuses) {
  // The record is well-formed JSON, but its literal 3 exceeds its 2 variables. It is still
  // accepted as input, and the failure comes back as status 1. The same mistake in DIMACS text is
  // refused while reading, with status 2 and the line that holds it.
  const std::string bad_record =
      R"({"seed":")" + zero_seed + R"(","num_variables":2,"clauses":[[1,3]]})";
  // Several rows sit right at a boundary: num_variables 0 and 2147483647 are the neighbours of the
  // accepted 1..2147483646, and fuel 9223372036854775808 is one more than the largest signed
  // 64-bit value. The /dev/zero rows never reach an end of file, so they pass only if the reader
  // gives up by itself instead of waiting for the whole input.
  const StatusCase cases[] = {
      {"satisfied", {"solve", "--dimacs", easy_file()}, "", 0, nullptr},
      {"satisfied, DIMACS on stdin", {"solve", "--dimacs", "-"}, kEasyDimacs, 0, nullptr},
      {"error returned",
       {"solve", "--dimacs", easy_file(), "--hyperparameters", "[]"},
       "",
       1,
       nullptr},
      {"literal beyond num_variables", {"solve", "--challenge", "-"}, bad_record, 1, nullptr},
      {"competition, satisfied",
       {"solve", "--dimacs", easy_file(), "--format", "competition"},
       "",
       10,
       nullptr},
      {"competition, error",
       {"solve", "--dimacs", easy_file(), "--format", "competition", "--hyperparameters", "1"},
       "",
       0,
       nullptr},
      {"refused allocation",
       {"solve", "--track", "num_variables=3,clauses_to_variables_ratio=1000", "--memory-limit",
        "0"},
       "",
       3,
       "refused an allocation of"},
      {"reading held to the memory limit",
       {"solve", "--dimacs", easy_file(), "--memory-limit", "50"},
       "",
       3,
       "holding the challenge read so far would take more than 50 bytes (--memory-limit)"},
      {"reading a record held to the memory limit",
       {"solve", "--challenge", "-", "--memory-limit", "50"},
       R"({"seed":")" + zero_seed + R"(","num_variables":2,"clauses":[[1,2]]})",
       3,
       "holding its text would take more than 50 bytes (--memory-limit)"},
      {"endless DIMACS", {"solve", "--dimacs", "/dev/zero"}, "", 2, "a word longer than 4096"},
      {"endless record",
       {"solve", "--challenge", "/dev/zero"},
       "",
       2,
       "expected value at line 1 column 1"},
      {"unknown option", {"solve", "--dimacs", easy_file(), "--bogus"}, "", 2, "--bogus"},
      {"no subcommand", {}, "", 2, "kel: "},
      {"no challenge", {"solve"}, "", 2, "no challenge given"},
      {"two sources", {"solve", "--dimacs", "a", "--challenge", "b"}, "", 2, "excludes"},
      {"missing file",
       {"solve", "--dimacs", "/nonexistent/x.cnf"},
       "",
       2,
       "--dimacs /nonexistent/x.cnf: cannot open: No such file or directory"},
      {"a directory", {"solve", "--challenge", "/"}, "", 2, "--challenge /: cannot read"},
      {"bad DIMACS",
       {"solve", "--dimacs", "-"},
       "p cnf 2 1\n1 3 0\n",
       2,
       "--dimacs -: line 2: literal 3 is beyond the 2 variables of the header"},
      {"bad record", {"solve", "--challenge", "-"}, "[1]", 2, "struct Challenge"},
      {"bad seed",
       {"solve", "--track", "num_variables=3,clauses_to_variables_ratio=1000", "--seed", "xyz"},
       "",
       2,
       "--seed: invalid seed"},
      {"bad track", {"solve", "--track", "n=3"}, "", 2, "--track: invalid Track"},
      {"track without variables",
       {"solve", "--track", "num_variables=0,clauses_to_variables_ratio=1000"},
       "",
       2,
       "num_variables modulo 2^32 must lie in 1..2147483646"},
      {"track the generator cannot draw from",
       {"solve", "--track", "num_variables=2147483647,clauses_to_variables_ratio=1"},
       "",
       2,
       "num_variables modulo 2^32 must lie in 1..2147483646"},
      {"fuel not a number",
       {"solve", "--dimacs", easy_file(), "--fuel", "12x"},
       "",
       2,
       "--fuel: '12x' is not a decimal integer"},
      {"fuel negative",
       {"solve", "--dimacs", easy_file(), "--fuel", "-5"},
       "",
       2,
       "--fuel: -5 is out of range"},
      {"fuel beyond 2^63-1",
       {"solve", "--dimacs", easy_file(), "--fuel", "9223372036854775808"},
       "",
       2,
       "out of range"},
      // Whatever an argument holds, the line that quotes it stays short.
      {"fuel of 100000 digits",
       {"solve", "--dimacs", easy_file(), "--fuel", std::string(100000, '7')},
       "",
       2,
       ": 777777777777777777777777777777777777777777777777777777777777\u2026 is out of range"},
      {"format of 100000 bytes",
       {"solve", "--dimacs", easy_file(), "--format", std::string(100000, 'x')},
       "",
       2,
       "--format"},
      {"repeat 0",
       {"solve", "--dimacs", easy_file(), "--repeat", "0"},
       "",
       2,
       "--repeat: 0 is out of range"},
      {"bad format", {"solve", "--dimacs", easy_file(), "--format", "xml"}, "", 2, "--format"},
      {"missing module",
       {"solve", "--dimacs", easy_file(), "--module", "/nonexistent/m.so"},
       "",
       2,
       "cannot load module /nonexistent/m.so"},
      {"not a module",
       {"solve", "--dimacs", easy_file(), "--module", KEL_BINARY},
       "",
       2,
       "cannot load module"},
      {"timeout",
       {"solve", "--dimacs", endless_file(), "--timeout", "0.2"},
       "",
       124,
       "kel: the call did not end within --timeout 0.2 s"},
      {"timeout of a repeated call",
       {"solve", "--dimacs", endless_file(), "--timeout", "0.2", "--repeat", "3"},
       "",
       124,
       "kel: call 1 of 3 did not end within --timeout 0.2 s"},
      {"timeout not a number",
       {"solve", "--dimacs", easy_file(), "--timeout", "1s"},
       "",
       2,
       "--timeout: '1s' is not a number of seconds"},
      {"timeout negative",
       {"solve", "--dimacs", easy_file(), "--timeout", "-1"},
       "",
       2,
       "--timeout: '-1' is not a number of seconds"},
      {"timeout past milliseconds",
       {"solve", "--dimacs", easy_file(), "--timeout", "0.0001"},
       "",
       2,
       "--timeout: 0.0001 is out of range"},
      {"bench shard beyond its count",
       {"bench", "--track", "num_variables=5,clauses_to_variables_ratio=1000", "--count", "4",
        "--shard", "3/3"},
       "",
       2,
       "--shard: 3 is out of range (0 to 2)"},
      {"bench shard not K/N",
       {"bench", "--track", "num_variables=5,clauses_to_variables_ratio=1000", "--count", "4",
        "--shard", "3"},
       "",
       2,
       "--shard: '3' is not of the form K/N"},
      {"bench timeout not a number",
       {"bench", "--track", "num_variables=5,clauses_to_variables_ratio=1000", "--count", "4",
        "--timeout", "soon"},
       "",
       2,
       "--timeout: 'soon' is not a number of seconds"},
      {"help of a missing module",
       {"help", "--module", "/nonexistent/m.so"},
       "",
       2,
       "cannot load module"},
  };
  // The checks are EXPECT and not ASSERT, so one failing case does not hide the ones after it.
  // Each message carries the case's name, because the source line is the same for all of them.
  for (const StatusCase& c : cases) {
    KelRun run = run_kel(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    // Without an expected message the module may still report its own failure there.
    if (c.err_contains != nullptr) {
      // A failure kel reports itself must be a single line, so that scripts and logs can treat it
      // as one record. This check and the three below it are skipped for rows with a null
      // err_contains.
      EXPECT_TRUE(one_line(run.err)) << c.name << ": " << run.err;
      // The bound matters for the rows with an argument of 100000 characters: quoting the argument
      // whole would exceed it, so the message has to shorten what it quotes.
      EXPECT_LT(run.err.size(), 500u) << c.name;
      // rfind with position 0 can only match at the very start, so this is a prefix test that does
      // not scan the rest of the text.
      EXPECT_EQ(run.err.rfind("kel: ", 0), 0u) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(c.err_contains), std::string::npos) << c.name << ": " << run.err;
    }
  }
}

TEST(KelSolve, CompetitionOutput) {
  // The formula has three models, with variable 1 true, variable 2 true or neither, and variable 3
  // false in each. The exact comparison therefore also pins which one is delivered: the all-false
  // one.
  KelRun sat = run_kel({"solve", "--dimacs", easy_file(), "--format", "competition"});
  EXPECT_EQ(sat.out, "s SATISFIABLE\nv -1 -2 -3 0\n");
  // The hyperparameters [] make the call return an error. In this format that is reported as an
  // unknown answer with no "v" line, not as unsatisfiable, which would be a claim about the
  // formula.
  KelRun unknown = run_kel(
      {"solve", "--dimacs", easy_file(), "--format", "competition", "--hyperparameters", "[]"});
  EXPECT_EQ(unknown.out, "s UNKNOWN\n");
}

TEST(KelSolve, JsonReportOfRepeatedCalls) {
  // The seed is "07" followed by 62 zeros, which makes up the 64 digits required. --seed is
  // accepted next to --dimacs: the file supplies the clauses and the seed goes along with them.
  // Three repeats must produce three JSON lines, one for each call.
  KelRun run = run_kel({"solve", "--dimacs", easy_file(), "--seed", "07" + std::string(62, '0'),
                        "--fuel", "1000000000", "--repeat", "3", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  // The size check and the count check work together: 16 distinct names that are all present in an
  // object of 16 fields leave no room for an extra one. A new field in the report has to be added
  // here as well.
  const char* keys[] = {"outcome",
                        "deliveries",
                        "solution",
                        "solution_text",
                        "satisfied",
                        "error",
                        "fuel_budget",
                        "fuel_remaining",
                        "fuel_used",
                        "runtime_signature",
                        "total_memory_usage",
                        "curr_memory_usage",
                        "max_memory_usage",
                        "host_allocated_bytes",
                        "host_outstanding_bytes",
                        "seconds"};
  // Starting at 0 makes the first comparison require a positive total. Each later line must then
  // exceed the one before it.
  long long previous_total = 0;
  for (const std::string& line : lines) {
    Fields f = parse_flat_object(line);
    // The size has to be checked before the lookups with [] further down, because operator[]
    // inserts an empty value for a missing key and would change the count.
    EXPECT_EQ(f.size(), std::size(keys)) << line;
    for (const char* key : keys)
      EXPECT_EQ(f.count(key), 1u) << key;
    EXPECT_EQ(f["outcome"], "solved");
    EXPECT_EQ(f["satisfied"], "true");
    EXPECT_EQ(f["error"], "null");
    EXPECT_GE(std::stoi(f["deliveries"]), 1);
    // This is an ASSERT because index 2 is read right after it. The string has one character per
    // variable, so index 2 is variable 3.
    ASSERT_EQ(f["solution"].size(), 3u);
    EXPECT_TRUE(std::regex_match(f["solution"], std::regex("[01]{3}")));
    EXPECT_EQ(f["solution"][2], '0') << "the unit clause -3 forces variable 3 false";
    std::string error;
    // The report gives the assignment twice, as 0/1 digits and as encoded text. Decoding the text
    // and rebuilding the digits shows that both describe the same solution.
    auto decoded = satisfiability::read_solution_text(f["solution_text"], error);
    ASSERT_TRUE(decoded) << error;
    std::string bits;
    for (std::uint8_t b : decoded->variables)
      bits += b ? '1' : '0';
    EXPECT_EQ(bits, f["solution"]);
    EXPECT_EQ(f["fuel_budget"], "1000000000");
    // Used and remaining fuel must add up to the budget exactly: with 999999000 remaining, used
    // has to be 1000.
    EXPECT_EQ(std::stoll(f["fuel_used"]), 1000000000 - std::stoll(f["fuel_remaining"]));
    EXPECT_TRUE(std::regex_match(f["runtime_signature"], std::regex("[0-9]+")));
    // Zero outstanding bytes mean something only together with the next check: because the
    // allocated figure is positive, memory was taken and given back, not simply never requested.
    EXPECT_EQ(f["host_outstanding_bytes"], "0");
    EXPECT_GT(std::stoll(f["host_allocated_bytes"]), 0);
    // The memory counters are left as they stand between calls: they accumulate.
    long long total = std::stoll(f["total_memory_usage"]);
    EXPECT_GT(total, previous_total);
    previous_total = total;
    EXPECT_GE(std::stod(f["seconds"]), 0.0);
  }
}

TEST(KelSolve, ReadsRecordsFromStandardInputAndSummarizes) {
  // All-false satisfies both clauses, and variable 4 occurs in neither. The summary must still
  // report 4 variables, so the count has to come from num_variables and not from the highest
  // literal seen.
  std::string record =
      R"({"seed":")" + zero_seed + R"(","num_variables":4,"clauses":[[-1],[-2,-3]]})";
  // No --format is given, so this also covers the default text summary. Only fixed labels and
  // known counts are compared below, since times, signatures and memory figures can differ between
  // runs.
  KelRun run = run_kel({"solve", "--challenge", "-"}, record);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("challenge:  4 variables, 2 clauses\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("result:     satisfied ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fuel:       "), std::string::npos) << run.out;
  // Without --fuel the budget is 2^63-1, printed here with commas between groups of three digits.
  EXPECT_NE(run.out.find(" used of 9,223,372,036,854,775,807\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("signature:  "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("memory:     peak "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("time:       "), std::string::npos) << run.out;
}

TEST(KelSolve, GeneratedChallengeIsTheOneItsDimacsFormHolds) {
  // The ratio is given in thousandths: 30 variables at 4000 make 30 * 4000 / 1000 = 120 clauses,
  // the number the summary at the end of this test must show.
  const std::string track = "num_variables=30,clauses_to_variables_ratio=4000";
  const std::string seed = "2a" + std::string(62, '1');
  // The same seed and track are used twice, once written out as DIMACS and once solved directly.
  // Checking the direct solution against the written text ties the two together: a different
  // clause or variable numbering in either path could make the verdicts disagree.
  KelRun generated = run_kel({"generate", "--seed", seed, "--track", track, "--format", "dimacs"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  KelRun direct = run_kel(
      {"solve", "--seed", seed, "--track", track, "--format", "json", "--fuel", "100000000"});
  // at(0) throws when solve printed nothing, so the test fails there instead of reading past the
  // end of an empty vector.
  Fields f = parse_flat_object(lines_of(direct.out).at(0));
  KelRun verified =
      run_kel({"verify", "--dimacs", "-", "--solution", f["solution_text"]}, generated.out);
  // The test does not require the solver to succeed. It requires verify to reach the verdict solve
  // reported: 0 when satisfied is true, otherwise 1.
  EXPECT_EQ(verified.status, f["satisfied"] == "true" ? 0 : 1) << verified.out << verified.err;
  KelRun summary =
      run_kel({"solve", "--dimacs", "-", "--seed", seed, "--fuel", "100000000"}, generated.out);
  EXPECT_NE(summary.out.find("challenge:  30 variables, 120 clauses\n"), std::string::npos)
      << summary.out;
}

// The module ends the process on an exhausted budget: nothing printed before the call is lost
// or repeated, and the status is 87 in every format. The text format keeps the module's own
// signature line; json and competition say the same in their own form, and nothing else.
TEST(KelSolve, ExhaustedBudgetEndsWith87) {
  // --repeat 2 is there to show that the second call never starts. With a budget of 0 the process
  // ends inside the first one, so each format may print only one result.
  const std::vector<std::string> solve = {"solve", "--dimacs", easy_file(), "--fuel",
                                          "0",     "--repeat", "2"};
  // Copies the shared arguments before adding the format, so each run starts from the same list
  // and no earlier --format is left in it.
  auto with_format = [&](const char* format) {
    std::vector<std::string> args = solve;
    args.insert(args.end(), {"--format", format});
    return run_kel(args);
  };
  KelRun text = with_format("text");
  EXPECT_EQ(text.status, 87);
  // regex_match has to cover the whole output, so this also rules out a summary header before the
  // signature line and a second signature after it.
  EXPECT_TRUE(std::regex_match(text.out, std::regex("\nRuntime signature: [0-9]+\n"))) << text.out;
  // Takes everything after the last space, including the line's newline: "\nRuntime signature:
  // 42\n" gives "42\n". That is why the competition text below adds no newline of its own and the
  // JSON value has one appended before it is compared.
  const std::string signature = text.out.substr(text.out.rfind(' ') + 1);

  KelRun competition = with_format("competition");
  EXPECT_EQ(competition.status, 87);
  // The budget of 0 ends the first call in the same place every time: the same signature.
  EXPECT_EQ(competition.out, "s UNKNOWN\nc Runtime signature: " + signature);

  KelRun json = with_format("json");
  EXPECT_EQ(json.status, 87);
  std::vector<std::string> lines = lines_of(json.out);
  ASSERT_EQ(lines.size(), 1u) << json.out;
  Fields f = parse_flat_object(lines[0]);
  EXPECT_EQ(f["outcome"], "fuel");
  EXPECT_EQ(f["runtime_signature"] + "\n", signature);
  EXPECT_EQ(f["fuel_budget"], "0");
  EXPECT_EQ(f["deliveries"], "null") << "not known: the call did not return";
  EXPECT_EQ(f["satisfied"], "null");

  // In a batch, the exhausted budget ends only the child that ran the challenge. Its 87 goes into
  // the row, while bench itself still exits with 0.
  KelRun bench = run_kel({"bench", "--track", "num_variables=5,clauses_to_variables_ratio=1000",
                          "--count", "2", "--fuel", "0", "--format", "csv"});
  EXPECT_EQ(bench.status, 0) << bench.err;
  std::vector<std::string> rows = lines_of(bench.out);
  // One header line and two challenges make three lines. The loop below starts at 1 and pairs each
  // row with the header in rows[0].
  ASSERT_EQ(rows.size(), 3u) << bench.out;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    Fields row = csv_record(rows[0], rows[i]);
    EXPECT_EQ(row["status"], "87");
    EXPECT_EQ(row["outcome"], "fuel");
    EXPECT_EQ(row["limit_hit"], "fuel");
    EXPECT_EQ(row["error"], "");
    EXPECT_EQ(row["deliveries"], "") << "not known, so empty: never 0";
    // The signature the module printed before ending the child is kept.
    EXPECT_TRUE(std::regex_match(row["runtime_signature"], std::regex("[1-9][0-9]*"))) << rows[i];
  }
}

TEST(KelVerify, SaysSatisfiedOrNamesTheFirstUnsatisfiedClause) {
  // The assignment 0 1 0 satisfies all three clauses. With 0 0 1 the first clause holds, but 1 2
  // fails because both are false, and -3 2 fails because 3 is true and 2 is false. This gives the
  // "2 of 3" and "the first is clause 2" expected below.
  const std::string cnf = temp_file("verify.cnf", "p cnf 3 3\n-1 0\n1 2 0\n-3 2 0\n");
  const std::string good = solution_text({0, 1, 0});
  const std::string bad = solution_text({0, 0, 1});
  // The added newline checks that a solution file ending in a line break is read like the bare
  // text.
  const std::string good_file = temp_file("good.sol", good + "\n");
  // Another solver's output, as the SAT competitions define it.
  const std::string model = temp_file("model.txt", "c a solver\ns SATISFIABLE\nv -1 2\nv -3 0\n");
  // out is compared whole while err is searched for as a part, and a null err leaves standard
  // error unchecked. The partial model shows how missing variables count: "v 2 0" satisfies
  // clauses 2 and 3, but clause 1 needs -1 and variable 1 is not given, so one clause of three
  // fails.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    const char* err;
  } cases[] = {
      {"satisfied", {"--solution", good}, "", 0, "satisfied\n", nullptr},
      {"from a file", {"--solution", "@" + good_file}, "", 0, "satisfied\n", nullptr},
      {"from standard input", {"--solution", "@-"}, good, 0, "satisfied\n", nullptr},
      {"unsatisfied",
       {"--solution", bad},
       "",
       1,
       "not satisfied: 2 of 3 clauses unsatisfied; the first is clause 2: 1 2 0\n",
       nullptr},
      {"wrong length",
       {"--solution", solution_text({0, 1})},
       "",
       2,
       "",
       "its variable count 2 is not the 3 required"},
      {"not base64", {"--solution", "@@@"}, "", 2, "", "--solution"},
      // The challenge is read first: a text longer than any of 3 variables is not read whole.
      {"longer than any text of the challenge's count",
       {"--solution", "@-"},
       std::string(1 << 20, 'A'),
       2,
       "",
       "--solution -: longer than"},
      {"missing file", {"--solution", "@/nonexistent/s"}, "", 2, "", "cannot open"},
      {"a competition model", {"--solution", "@" + model}, "", 0, "satisfied\n", nullptr},
      {"a 0/1 string", {"--solution", "010"}, "", 0, "satisfied\n", nullptr},
      {"a 0/1 string that does not satisfy",
       {"--solution", "001"},
       "",
       1,
       "not satisfied: 2 of 3 clauses unsatisfied; the first is clause 2: 1 2 0\n",
       nullptr},
      // Variable 1 is not given: its literal -1 satisfies nothing.
      {"a partial model",
       {"--solution", "@-"},
       "v 2 0\n",
       1,
       "not satisfied: 1 of 3 clauses unsatisfied; the first is clause 1: -1 0 (2 variables not "
       "given, whose literals satisfy nothing)\n",
       nullptr},
      {"an answer without a model",
       {"--solution", "@-"},
       "s UNKNOWN\n",
       2,
       "",
       "--solution @-: line 1: the solver's answer is 's UNKNOWN': it gives no model to check"},
  };
  for (const Case& c : cases) {
    // The challenge always comes from a file, which leaves standard input free for the cases that
    // read their solution from "@-".
    std::vector<std::string> args = {"verify", "--dimacs", cnf};
    args.insert(args.end(), c.args.begin(), c.args.end());
    KelRun run = run_kel(args, c.input);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
    if (c.err) {
      EXPECT_TRUE(one_line(run.err)) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
    }
  }
}

TEST(KelVerify, AgreesWithSolveOnAGeneratedChallenge) {
  // The seed and track are held in one list and appended to both commands, so solve and verify
  // cannot drift apart onto different challenges.
  const std::vector<std::string> source = {"--seed", "05" + std::string(62, '0'), "--track",
                                           "num_variables=20,clauses_to_variables_ratio=3000"};
  std::vector<std::string> solve = {"solve", "--format", "json", "--fuel", "100000000"};
  solve.insert(solve.end(), source.begin(), source.end());
  KelRun solved = run_kel(solve);
  Fields f = parse_flat_object(lines_of(solved.out).at(0));
  std::vector<std::string> verify = {"verify", "--solution", f["solution_text"]};
  verify.insert(verify.end(), source.begin(), source.end());
  KelRun verified = run_kel(verify);
  EXPECT_EQ(verified.status, f["satisfied"] == "true" ? 0 : 1) << verified.out;
  // In JSON format solve uses the same codes as verify, 0 for satisfied and 1 for not. The call
  // has to return within its fuel for this to hold: an exhausted budget would end solve with 87,
  // which verify does not return here.
  EXPECT_EQ(solved.status, verified.status);
}

TEST(KelBench, CsvRowsFollowTheSeedsAndTheJobCountChangesNothing) {
  // Sixteen f digits fill the first 8 bytes with the largest 64-bit value, and 48 zeros fill the
  // other 24 bytes. Index 0 keeps that value and index 1 already wraps to zero, so a batch of four
  // crosses the overflow.
  const std::string base = "ff" + std::string(14, 'f') + std::string(48, '0');
  // Holds the comparable part of the rows for each job count, with k choosing the slot: 0 for one
  // job and 1 for three.
  std::vector<std::string> rows_by_jobs[2];
  int k = 0;
  for (const char* jobs : {"1", "3"}) {
    KelRun run = run_kel({"bench", "--track", "num_variables=8,clauses_to_variables_ratio=2000",
                          "--count", "4", "--seed-base", base, "--jobs", jobs, "--format", "csv",
                          "--fuel", "100000000", "--module", KEL_PLAIN_MODULE});
    ASSERT_EQ(run.status, 0) << run.err;
    // The summary, once the rows are out; no progress line when it is not a terminal.
    EXPECT_EQ(run.err.rfind("track:       num_variables=8,", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    // Four challenges and the header make five lines. The header is compared literally, so adding,
    // renaming or moving a column fails here.
    std::vector<std::string> rows = lines_of(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows[0], "index,count,seed,track,instance,hash,expected,module,module_sha256,"
                       "hyperparameters,kel_version,fuel_budget,timeout,cpu_limit,memory_limit,"
                       "address_space_limit,host,status,outcome,limit_hit,error,deliveries,"
                       "fuel_used,seconds,wall_seconds,cpu_seconds,max_rss_bytes,"
                       "max_memory_usage,total_memory_usage,runtime_signature");
    // Rows come as the children finish: in any order.
    std::sort(rows.begin() + 1, rows.end(), [](const std::string& a, const std::string& b) {
      // stoi stops at the first comma, so each row is compared by its leading index as a number.
      // The sort begins after the header, which has no number to parse and would make stoi throw.
      return std::stoi(a) < std::stoi(b);
    });
    // The first 8 bytes, little-endian, plus the index, wrapping; the other 24 bytes stay.
    const char* seeds[] = {"ffffffffffffffff", "0000000000000000", "0100000000000000",
                           "0200000000000000"};
    // After sorting, the row for index i is at i + 1. The 60 expected as timeout is the default,
    // since this run passes no --timeout.
    for (int i = 0; i < 4; ++i) {
      Fields row = csv_record(rows[0], rows[i + 1]);
      EXPECT_EQ(row["index"], std::to_string(i));
      EXPECT_EQ(row["count"], "4");
      EXPECT_EQ(row["seed"], seeds[i] + std::string(48, '0'));
      EXPECT_EQ(row["track"], "num_variables=8,clauses_to_variables_ratio=2000");
      EXPECT_EQ(row["instance"], "");
      EXPECT_TRUE(std::regex_match(row["hash"], std::regex("[0-9a-f]{64}"))) << row["hash"];
      EXPECT_EQ(row["module"], KEL_PLAIN_MODULE);
      EXPECT_EQ(row["fuel_budget"], "100000000");
      EXPECT_EQ(row["timeout"], "60");
      EXPECT_EQ(row["status"], "0");
      EXPECT_TRUE(row["outcome"] == "solved" || row["outcome"] == "unsolved") << rows[i + 1];
      // The seed, the instance and the outcome are the run's; the host and the timing columns
      // are not.
      rows_by_jobs[k].push_back(row["seed"] + " " + row["hash"] + " " + row["outcome"]);
    }
    ++k;
  }
  // Both lists were sorted by index before they were filled, so equality means each seed gave the
  // same instance and outcome whether one or three jobs ran.
  EXPECT_EQ(rows_by_jobs[0], rows_by_jobs[1]);
}

// Each way a challenge can end has its outcome, its status and its count in the summary.
TEST(KelBench, EveryOutcomeHasItsRowAndItsCount) {
  // status and limit_hit hold the text expected in the row, so "null" here is the JSON word and
  // not a missing pointer. The 137 of the timeout row follows the convention of 128 plus the
  // signal number, 9 for SIGKILL.
  struct Case {
    const char* outcome;
    std::vector<std::string> args;
    const char* status;
    const char* limit_hit;
  } cases[] = {
      {"solved", {"--track", "num_variables=100,clauses_to_variables_ratio=3000"}, "0", "null"},
      // Preprocessing finds the contradiction among 300 clauses over 3 variables and returns.
      {"unsolved", {"--track", "num_variables=3,clauses_to_variables_ratio=100000"}, "0", "null"},
      {"fuel",
       {"--track", "num_variables=100,clauses_to_variables_ratio=3000", "--fuel", "0"},
       "87",
       "fuel"},
      // Challenge 0 at 20 variables and ratio 4267 is unsatisfiable: only the limit ends it.
      {"timeout",
       {"--track", "num_variables=20,clauses_to_variables_ratio=4267", "--timeout", "0.2"},
       "137",
       "wall"},
  };
  // The order is that of the summary line, because the test builds the whole line and searches for
  // it in one piece. No case here ends in memory or error, so those two are only checked to be
  // counted as 0.
  const char* names[] = {"solved", "unsolved", "fuel", "timeout", "memory", "error"};
  for (const Case& c : cases) {
    // A batch of one makes the counts simple: 1 for the expected outcome and 0 for every other.
    std::vector<std::string> args = {"bench", "--count", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--format", "json"});
    KelRun rows = run_kel(json);
    ASSERT_EQ(rows.status, 0) << c.outcome << ": " << rows.err;
    Fields row = parse_flat_object(lines_of(rows.out).at(0));
    EXPECT_EQ(row["outcome"], c.outcome);
    EXPECT_EQ(row["status"], c.status) << c.outcome;
    EXPECT_EQ(row["error"], "null") << c.outcome;
    EXPECT_EQ(row["limit_hit"], c.limit_hit) << c.outcome;
    // What a child killed at its limit never said is not known: null, not 0. A module that
    // ends the process leaves its counters to read and its signature printed.
    const bool returned = c.status == std::string("0");
    // Wrapping one side in std::string compares the characters; two const char* would compare
    // addresses. With returned, this separates three kinds of row: a finished call knows
    // everything, an exhausted budget lacks only the deliveries among the figures checked, and a
    // killed child lacks all of them.
    const bool killed = c.outcome == std::string("timeout");
    EXPECT_EQ(row["deliveries"] == "null", !returned) << c.outcome;
    for (const char* figure : {"max_memory_usage", "runtime_signature", "seconds"})
      EXPECT_EQ(row[figure] == "null", killed) << c.outcome << " " << figure;
    // Wall and CPU time must be present for each outcome, including a child that was killed before
    // it could report anything itself.
    EXPECT_NE(row["wall_seconds"], "null") << c.outcome;
    EXPECT_NE(row["cpu_seconds"], "null") << c.outcome;

    // The same batch is run again without --format json, since the outcome counts are looked up in
    // the default table output. For the fuel case the line sought reads "0 solved, 0 unsolved, 1
    // fuel, 0 timeout, 0 memory, 0 error" after its label.
    KelRun table = run_kel(args);
    std::string counts = "outcomes:   ";
    for (const char* name : names)
      counts += std::string(" ") + (name == std::string(c.outcome) ? "1 " : "0 ") + name +
                (name == std::string("error") ? "\n" : ",");
    EXPECT_NE(table.out.find(counts), std::string::npos) << counts << "\n" << table.out;
  }
}

// With --solutions every row carries the Solution text of its last delivery, and that text is
// the challenge's solution as kel verify sees it.
TEST(KelBench, SolutionsAreTheDeliveriesThemselves) {
  const std::string track = "num_variables=100,clauses_to_variables_ratio=3000";
  // The shard runs only its own part of the three challenges but keeps their place in the batch:
  // the row must still say index 1 and count 3. The seed is derived from that index, so it does
  // not depend on how the batch was split.
  KelRun run = run_kel({"bench", "--track", track, "--count", "3", "--solutions", "--format",
                        "json", "--shard", "1/2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> rows = lines_of(run.out);
  ASSERT_EQ(rows.size(), 1u) << "shard 1/2 of 3 holds only index 1\n" << run.out;
  Fields row = parse_flat_object(rows[0]);
  EXPECT_EQ(row["index"], "1");
  EXPECT_EQ(row["count"], "3");
  EXPECT_EQ(row["seed"], "01" + std::string(62, '0'));
  // Rebuilds the challenge from nothing but the track and the seed in the row, which shows that a
  // row is enough to check its solution later.
  KelRun verified = run_kel(
      {"verify", "--track", track, "--seed", row["seed"], "--solution", row["solution_text"]});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

TEST(KelBench, SummaryAndPlot) {
  // The file starts out empty, so whatever is read from it after the run was written by bench.
  const std::string plot = temp_file("plot.svg", "");
  KelRun run = run_kel({"bench", "--track", "num_variables=6,clauses_to_variables_ratio=1000",
                        "--count", "5", "--fuel", "100000000", "--plot", plot});
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the fixed pieces around the measured values are searched for, each on its own, so neither
  // the figures nor the order of the lines is checked.
  for (const char* line :
       {"track:       num_variables=6,clauses_to_variables_ratio=1000\n", "challenges:  5\n",
        "limits:      fuel 100,000,000, time 60 s per challenge\n", "solved:      ", "/5 (",
        "outcomes:    ", "fuel used:   median ", ", p90 ", ", max ", "seconds:     median ",
        "peak memory: ", "wall time:   "})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  std::ifstream in(plot);
  std::stringstream svg;
  svg << in.rdbuf();
  // The XML declaration must be the very first thing in the file, as XML allows nothing before it,
  // not even a blank.
  EXPECT_EQ(svg.str().rfind("<?xml", 0), 0u);
  for (const char* part :
       {"<svg xmlns=\"http://www.w3.org/2000/svg\"", "Solved against fuel", "Solved against time",
        "fuel used", "seconds", "challenges solved", "</svg>"})
    EXPECT_NE(svg.str().find(part), std::string::npos) << part;

  // A batch of zero challenges is refused as a usage error and does not pass as an empty success.
  KelRun bad = run_kel(
      {"bench", "--track", "num_variables=6,clauses_to_variables_ratio=1000", "--count", "0"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--count: 0 is out of range"), std::string::npos) << bad.err;
}

// A shard that is not K/N with 0 <= K < N is refused with one line before any child runs; the
// empty one too (an unset $SHARD in a job script), which is not "the whole batch".
TEST(KelBench, MalformedShardsAreRefused) {
  // Unlike the table in ExitStatuses, err is the complete expected text. The rows show how the
  // argument is taken apart: it splits at the first slash, so 1/2/3 leaves "2/3" as the count. The
  // count is checked before the index, so 1/0 complains about the 0 and its range.
  struct Case {
    const char* shard;
    const char* err;
  } cases[] = {
      {"", "kel: --shard: '' is not of the form K/N\n"},
      {"3", "kel: --shard: '3' is not of the form K/N\n"},
      {"3/3", "kel: --shard: 3 is out of range (0 to 2)\n"},
      {"-1/2", "kel: --shard: -1 is out of range (0 to 1)\n"},
      {"1/0", "kel: --shard: 0 is out of range (1 to 9223372036854775807)\n"},
      {"a/2", "kel: --shard: 'a' is not a decimal integer\n"},
      {"1/2/3", "kel: --shard: '2/3' is not a decimal integer\n"},
  };
  for (const Case& c : cases) {
    KelRun run =
        run_kel({"bench", "--track", "num_variables=20,clauses_to_variables_ratio=4267", "--count",
                 "4", "--timeout", "0", "--format", "json", "--shard", c.shard});
    EXPECT_EQ(run.status, 2) << "'" << c.shard << "'";
    EXPECT_EQ(run.err, c.err) << "'" << c.shard << "'";
    // Standard output must stay empty even in JSON format, so a script collecting rows from many
    // shards never picks up a partial result from a refused one.
    EXPECT_EQ(run.out, "") << "'" << c.shard << "'";
  }
}

TEST(KelHelp, ListsEveryOptionWithItsDefault) {
  // The two spaces in front of each name match the indentation of the subcommand list, so a
  // mention of the word within a sentence elsewhere does not count.
  KelRun top = run_kel({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* sub : {"solve", "help", "generate", "verify", "bench", "report"})
    EXPECT_NE(top.out.find(std::string("  ") + sub), std::string::npos) << sub;

  // Each expected piece joins an option with its placeholder and, after "=", its default, so
  // changing a default without updating this list fails. Pieces that stop at "=", such as --module
  // PATH= and --jobs J=, require a default to be shown without fixing its value.
  struct Case {
    const char* subcommand;
    std::vector<std::string> expected;
  } cases[] = {
      {"solve",
       {"--challenge FILE", "--dimacs FILE", "--seed HEX64=all zero bytes", "--track TRACK",
        "--fuel N=9223372036854775807", "--hyperparameters TEXT=absent", "--repeat K=1",
        "--memory-limit BYTES=no limit", "--timeout SECONDS=0 (none)",
        "--format FORMAT:{text,json,competition}=text", "--module PATH=", "124 --timeout ran out"}},
      {"verify",
       {"--solution TEXT|@FILE", "--challenge FILE", "--dimacs FILE", "--track TRACK",
        "Exit status: 0 satisfied; 1 not satisfied; 2"}},
      {"bench",
       {"--track TRACK", "--count N", "--seed-base HEX64=all zero bytes",
        "--jobs J=", "--fuel N=9223372036854775807", "--timeout SECONDS=60",
        "--shard K/N=the whole batch", "--solutions", "--format FORMAT:{table,json,csv}=table",
        "--plot FILE.svg", "--module PATH=", "Exit status: 0 the batch ran", "130 or 143"}},
      {"report",
       {"files FILE ... REQUIRED", "--format FORMAT:{table,json,csv}=table", "--plot FILE.svg",
        "Exit status: 0 every challenge of the batch has its row; 1 some challenges have no row"}},
      {"generate",
       {"--seed", "--track", "-o,--output", "Exit status: 0 written; 2 usage or input error"}},
      {"help", {"--module PATH=", "Exit status: 0 the help text was written"}},
  };
  // Asks each subcommand for its own help through --help. For the help subcommand this describes
  // the command itself, while the plain run at the end prints the text it is there to deliver.
  for (const Case& c : cases) {
    KelRun run = run_kel({c.subcommand, "--help"});
    EXPECT_EQ(run.status, 0) << c.subcommand;
    // One footer, the subcommand's own: not the overview's.
    EXPECT_EQ(run.out.find("Exit status"), run.out.rfind("Exit status")) << c.subcommand;
    EXPECT_EQ(run.out.find("Each subcommand has its own"), std::string::npos) << c.subcommand;
    for (const std::string& e : c.expected)
      EXPECT_NE(run.out.find(e), std::string::npos) << c.subcommand << ": " << e << "\n" << run.out;
  }

  // Without --module the text is the one for the default module, and having nothing to say still
  // counts as success with status 0. A module that cannot be loaded is different: ExitStatuses
  // expects 2 for it.
  KelRun help = run_kel({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "No help information available.\n");
}

} // namespace
} // namespace kel::test
