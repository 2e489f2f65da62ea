// What `kel` says about its own command line: the unknown subcommand or option named first with
// the nearest known one, the version, and what to run when nothing was asked.
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <regex>

namespace kel::test {
namespace {

struct Mistake {
  std::vector<std::string> args;
  std::string err; // the whole of standard error
};

TEST(KelUsage, NamesTheUnknownWordFirstAndTheNearestKnownOne) {
  const Mistake cases[] = {
      {{"solv"}, "kel: unknown subcommand 'solv'; did you mean 'solve'? (see kel --help)\n"},
      {{"genrate", "--seed", "00"},
       "kel: unknown subcommand 'genrate'; did you mean 'generate'? (see kel --help)\n"},
      {{"xyzzy"}, "kel: unknown subcommand 'xyzzy' (see kel --help)\n"},
      {{"--verison"}, "kel: unknown option --verison; did you mean --version? (see kel --help)\n"},
      {{"solve", "--chalenge", "FILE"},
       "kel: unknown option --chalenge; did you mean --challenge? (see kel solve --help)\n"},
      // The value of a known option is skipped, even when it starts with a dash; the first
      // unknown option is named, whatever CLI11's order of leftovers.
      {{"solve", "--fuel", "-5", "--chalenge=FILE", "--bogus"},
       "kel: unknown option --chalenge; did you mean --challenge? (see kel solve --help)\n"},
      {{"verify", "--solutoin", "x"},
       "kel: unknown option --solutoin; did you mean --solution? (see kel verify --help)\n"},
      {{"solve", "--zzzzzz"}, "kel: unknown option --zzzzzz (see kel solve --help)\n"},
  };
  for (const Mistake& c : cases) {
    KelRun run = run_kel(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
  }
}

TEST(KelUsage, VersionIsTheProjectsWithTheCommitWhenKnown) {
  KelRun run = run_kel({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::regex_match(
      run.out, std::regex("kel " KEL_VERSION "( \\(commit [0-9a-f]{12}(-dirty)?\\))?\n")))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(KelUsage, AloneItNamesEverySubcommand) {
  KelRun run = run_kel({});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("kel: a subcommand is required: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  for (const char* name : {"solve", "help", "generate", "verify", "bench"})
    EXPECT_NE(run.err.find(std::string(" ") + name), std::string::npos) << name;
}

} // namespace
} // namespace kel::test
