// kel check-module on the built modules and on modules with one fault each: the good ones pass
// every check, each flawed one fails the check that catches its fault, and a file that is no
// module, lacks an export or does not load gets one line naming what is missing and status 2.
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace kel::test {
namespace {

// The outcome word of every line, by check name ("ok", "FAIL", "skipped", "varies"), and the
// lines themselves.
struct Report {
  // Keyed by the text between the outcome word and the first colon. A second line for the same
  // check would replace the first, and looking up an absent check with [] gives an empty string,
  // which equals no outcome word.
  std::map<std::string, std::string> outcomes;
  std::map<std::string, std::string> lines;
};

Report report_of(const std::string& out) {
  // The name runs to the first colon, so no check name may contain one. "skipped budget one less:
  // ..." gives "skipped" and "budget one less".
  static const std::regex line_form("(ok|FAIL|skipped|varies) +([^:]+): .*");
  Report report;
  for (const std::string& line : lines_of(out)) {
    std::smatch m;
    // EXPECT, since a fatal assertion cannot be used in a function that returns a value. A line of
    // another form fails here and is then filed under an empty name.
    EXPECT_TRUE(std::regex_match(line, m, line_form)) << line;
    report.outcomes[m[2]] = m[1];
    report.lines[m[2]] = line;
  }
  return report;
}

// The order matters: the test of undrivable modules takes the checks from "load" on as those that
// run module code, and finds what must be skipped by position.
const std::vector<std::string> kChecks = {"exports",
                                          "other exports",
                                          "imports",
                                          "load",
                                          "help",
                                          "solve",
                                          "budget of the call's fuel",
                                          "budget one less",
                                          "the same call twice",
                                          "memory without a text",
                                          "memory with a text",
                                          "refused allocations",
                                          "malformed hyperparameters",
                                          "unexpected hyperparameter values",
                                          "fresh processes",
                                          "fresh processes, through restarts"};

TEST(KelCheckModule, TheBuiltModulesPassEveryCheck) {
  struct Good {
    const char* path;
    // The checks whose line must say "skipped" for this module; no other check may say so.
    std::vector<std::string> skipped;
    bool reproducible; // keeps no hashed state: the same figures through restarts as well
  };
  const Good modules[] = {{KEL_METERED_MODULE, {}, false},
                          {KEL_PLAIN_MODULE, {"budget one less"}, false},
                          {KEL_BREAKWEIGHT_MODULE, {}, true},
                          {KEL_BREAKWEIGHT_PLAIN_MODULE, {"budget one less"}, true}};
  for (const Good& module : modules) {
    KelRun run = run_kel({"check-module", module.path});
    EXPECT_EQ(run.status, 0) << module.path << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "") << module.path;
    Report report = report_of(run.out);
    std::vector<std::string> names;
    for (const std::string& check : kChecks) {
      // The check comes before any use of [], which would add an empty entry for a missing name
      // and so upset the count after the loop.
      ASSERT_TRUE(report.outcomes.count(check)) << module.path << ": no line for " << check;
      const bool skip =
          std::find(module.skipped.begin(), module.skipped.end(), check) != module.skipped.end();
      // Together with the status of 0 asked for above, this means that "varies" does not fail a
      // module; only the reproducible ones are held to "ok".
      const std::string& outcome = report.outcomes[check];
      if (skip)
        EXPECT_EQ(outcome, "skipped") << report.lines[check];
      else if (module.reproducible)
        EXPECT_EQ(outcome, "ok") << report.lines[check];
      else
        EXPECT_TRUE(outcome == "ok" || outcome == "varies") << report.lines[check];
    }
    // Every name in kChecks was found, so equal counts mean that the report has no further check.
    EXPECT_EQ(report.outcomes.size(), kChecks.size()) << run.out;
  }
}

struct Flawed {
  const char* name;
  const char* path;
  // 1 where the module could be driven and a check failed, as against the 2 of a module that
  // cannot be driven.
  int status;
  // The check that catches the fault, and what its line says (a regular expression).
  const char* check;
  const char* seen;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter instead
// of its raw bytes.
void PrintTo(const Flawed& c, std::ostream* os) {
  *os << c.name;
}

class KelCheckModuleFlawed : public testing::TestWithParam<Flawed> {};

TEST_P(KelCheckModuleFlawed, FailsTheCheckThatCatchesTheFault) {
  const Flawed& c = GetParam();
  KelRun run = run_kel({"check-module", c.path});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  Report report = report_of(run.out);
  // Only the named check is looked at, since one fault may fail several: the uncounted block has a
  // row for each of two checks.
  EXPECT_EQ(report.outcomes[c.check], "FAIL") << run.out;
  EXPECT_TRUE(std::regex_search(report.lines[c.check], std::regex(c.seen)))
      << report.lines[c.check];
}

// The figures follow from the flaws: the leak takes a block of 64 bytes, and the wrong length is
// one more than the challenge's 60 variables, so 61. Signal 11 is the segmentation fault from
// using a null pointer. The row names become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, KelCheckModuleFlawed,
    testing::Values(Flawed{"leak", KEL_FLAWED_LEAK, 1, "memory without a text",
                           "the host still holds 64 bytes of the call"},
                    Flawed{"uncounted_block", KEL_FLAWED_UNCOUNTED, 1, "memory without a text",
                           "__total_memory_usage counts [0-9]+ bytes, the host handed out [0-9]+"},
                    Flawed{"uncounted_block_used_when_refused", KEL_FLAWED_UNCOUNTED, 1,
                           "refused allocations",
                           "request 1 of [0-9]+ refused: killed by signal 11"},
                    Flawed{"varying_fuel", KEL_FLAWED_VARYING_FUEL, 1, "fresh processes", "fuel "},
                    Flawed{"wrong_length", KEL_FLAWED_WRONG_LENGTH, 1, "solve",
                           "delivery 1 holds 61 variables, not 60"},
                    Flawed{"crash_on_hyperparameters", KEL_FLAWED_CRASH_ON_HYPERPARAMETERS, 1,
                           "unexpected hyperparameter values",
                           "the text '\\{\"cb\": \"fast\"\\}': killed by signal 11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KelCheckModule, AModuleThatCannotBeDrivenGetsOneLineAndStatus2) {
  struct Undrivable {
    std::string path;
    std::string err;    // the one line, a regular expression
    // Null where the file is turned down before any check is reported; standard output must then
    // be empty.
    const char* failed; // the check that failed before nothing more could run, if any
  };
  const Undrivable cases[] = {
      {KEL_FLAWED_MISSING_HELP,
       "kel: module .*libkel_flawed_missing_help.so does not export help\n", "exports"},
      {KEL_FLAWED_UNRESOLVED,
       "kel: cannot load module .*libkel_flawed_unresolved.so: .*undefined symbol: "
       "kel_flaw_defined_nowhere\n",
       "load"},
      {KEL_NOT_A_MODULE,
       "kel: .*libkel_not_a_module.so is not a kel module: it exports none of entry_point, help, "
       "__fuel_remaining, __runtime_signature and the memory counters\n",
       nullptr},
      {temp_file("text.so", "not a library\n"), "kel: .*text.so is not an ELF file\n", nullptr},
      {"/nonexistent/module.so",
       "kel: cannot read /nonexistent/module.so: No such file or directory\n", nullptr},
  };
  const auto first_driven = std::find(kChecks.begin(), kChecks.end(), "load");
  for (const Undrivable& c : cases) {
    KelRun run = run_kel({"check-module", c.path});
    EXPECT_EQ(run.status, 2) << c.path;
    // The whole of stderr has to match, and "." does not match a line break, so a second line
    // would fail the test.
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    if (c.failed == nullptr) {
      EXPECT_EQ(run.out, "") << c.path;
      continue;
    }
    Report report = report_of(run.out);
    EXPECT_EQ(report.outcomes[c.failed], "FAIL") << run.out;
    // No check that runs module code runs after it.
    const auto failed = std::find(kChecks.begin(), kChecks.end(), c.failed);
    // After "exports" (index 0) the loop starts at "load" (index 3), not at 1, because "other
    // exports" and "imports" may still have run. After "load" it starts at "help" (index 4).
    for (auto it = std::max(failed + 1, first_driven); it != kChecks.end(); ++it)
      EXPECT_EQ(report.outcomes[*it], "skipped") << report.lines[*it];
  }
}

} // namespace
} // namespace kel::test
