// Expected statuses: the committed CSV and JSON-lines files against the committed set, paths
// matched however they are spelled, headers and quoting, and each refusal with its file:line.
#include "host/expected_status.h"
#include "tests/host/bench_files.h"

#include <gtest/gtest.h>

namespace kel::host {
namespace {

// A failed read is recorded but does not stop the test: the caller still gets whatever was filled
// in, so the message printed here comes before any mismatch that follows from it.
ExpectedStatuses read_or_fail(const std::string& path) {
  ExpectedStatuses statuses;
  std::string error;
  EXPECT_TRUE(statuses.read_file(path, error)) << error;
  return statuses;
}

// Folds the three outcomes of find into one string, so that a single comparison can check any of
// them. The conflict text is looked at first, because a conflict must not pass for a plain "none"
// or for one of the two statuses.
std::string status_of(const ExpectedStatuses& statuses, std::string_view hash,
                      const std::string& path) {
  std::string conflict;
  std::optional<ExpectedStatuses::Found> found = statuses.find(hash, path, conflict);
  if (!conflict.empty()) return "conflict: " + conflict;
  return found ? satisfiability_name(found->status) : "none";
}

TEST(ExpectedStatus, TheCommittedFilesCoverTheCommittedSet) {
  for (const char* file : {"expected.csv", "expected.jsonl"}) {
    const ExpectedStatuses statuses = read_or_fail(test::fixture(file));
    for (const test::FixtureInstance& instance : test::kFixtureInstances)
      EXPECT_EQ(status_of(statuses, instance.hash, test::fixture(instance.name)), instance.status)
          << file << ": " << instance.name;
    // An entry by path matches the instance however its path is spelled; one by hash matches
    // whatever its path.
    const std::string set = test::fixture_set();
    // "more/.." cancels out and "." is dropped, which leaves the path of more/unsat-pigeons.cnf
    // under the set.
    EXPECT_EQ(status_of(statuses, "", set + "/more/../more/./unsat-pigeons.cnf"), "unsat") << file;
    // This relies on the order of the fixture table: the instance at index 1 must be one whose
    // status is sat.
    EXPECT_EQ(status_of(statuses, test::kFixtureInstances[1].hash, "/elsewhere/renamed.cnf"), "sat")
        << file;
    EXPECT_EQ(status_of(statuses, std::string(64, '0'), "/elsewhere/other.cnf"), "none") << file;
  }
}

TEST(ExpectedStatus, HeadersQuotingAndWhatIsPassedOver) {
  test::TempFolder folder;
  const std::string hash_a(64, 'a'), hash_b(64, 'b'), hash_c(64, 'c');
  // The rows have no header of their own, so the same text can follow two different ones. Between
  // them they hold a comma inside quotes, doubled quotes, a padded status, an empty hash, an empty
  // path and a quoted hash.
  const std::string rows = "x,SAT,\"odd, name.cnf\"," + hash_a + ",1.5\n" + //
                           "x,unknown,slow.cnf," + hash_b + ",5000\n" +     //
                           "\n" +                                           //
                           "x, unsat ,\"say \"\"no\"\".cnf\",,3\n" +        //
                           "x,sat,,\"" + hash_c + "\",2\n";
  // "benchmark" names no column this reader knows: the records are known by their hash alone,
  // and the third by nothing, which is refused. Named "instance", every record is taken.
  const std::string unnamed = folder.file("results.csv", "solver,Status,benchmark,HASH,s\n" + rows);
  ExpectedStatuses statuses;
  std::string error;
  EXPECT_FALSE(statuses.read_file(unnamed, error));
  EXPECT_EQ(error, unnamed + ":5: no hash and no instance path");

  const std::string named = folder.file("named.csv", "solver,Status,instance,HASH,s\n" + rows);
  const ExpectedStatuses table = read_or_fail(named);
  // No row names /x.cnf, so the match comes from the hash. The two lookups below go by path, and
  // find the row's relative name under the folder that holds the CSV file.
  EXPECT_EQ(status_of(table, hash_a, "/x.cnf"), "sat");
  EXPECT_EQ(status_of(table, "", folder.path() + "/odd, name.cnf"), "sat");
  EXPECT_EQ(status_of(table, "", folder.path() + "/say \"no\".cnf"), "unsat");
  EXPECT_EQ(status_of(table, hash_b, folder.path() + "/slow.cnf"), "none"); // unknown
  EXPECT_EQ(status_of(table, std::string(64, 'C'), "/x.cnf"), "sat");       // either case

  // The same instance sat by its hash and unsat by its path.
  const std::string mixed = folder.file("mixed.csv", hash_a + ",sat\nthis.cnf,unsat\n");
  // Without a header the form of the key decides: 64 hex digits are a hash, anything else here is
  // a path. The file reads without error, since nothing in it says that the two keys are one
  // instance; that shows only when find is given both.
  EXPECT_EQ(status_of(read_or_fail(mixed), hash_a, folder.path() + "/this.cnf"),
            "conflict: the instance is sat by its hash at " + mixed +
                ":1 but unsat by its path at " + mixed + ":2");
}

TEST(ExpectedStatus, RefusalsNameTheFileAndLine) {
  test::TempFolder folder;
  const std::string hash(64, 'e');
  struct Case {
    const char* name;
    std::string text;
    std::string error; // after "FILE"
  };
  const Case cases[] = {
      {"bad-status.csv", "a.cnf,sat\nb.cnf,maybe\n", ":2: 'maybe' is not sat, unsat or unknown"},
      {"three-fields.csv", "a.cnf,sat,1.5\n", ":1: expected KEY,STATUS (2 fields), not 3 fields"},
      {"open-quote.csv", "\"a.cnf,sat\n", ":1: a quoted field is not closed"},
      {"after-quote.csv", "\"a\"b.cnf,sat\n",
       ":1: a quoted field is followed by more than a comma"},
      {"twice.csv", "a.cnf,sat\nb.cnf,sat\n./a.cnf,unsat\n",
       ":3: unsat here, but sat at " + folder.path() + "/twice.csv:1"},
      {"short-record.csv", "instance,status\na.cnf\n",
       ":2: 1 fields, fewer than the header's columns need"},
      {"header-without-key.csv", "name,status\n",
       ":1: the header names a \"status\" column but no \"hash\", \"instance\" or \"path\" column"},
      {"bad-hash.csv", "hash,status\nxyz,sat\n", ":2: 'xyz' is not a hash (64 hex digits)"},
      {"empty.csv", "\n  \n", ": holds no sat or unsat status"},
      {"only-unknown.csv", "a.cnf,unknown\n", ": holds no sat or unsat status"},
      {"not-json.jsonl", "{\"hash\": \"" + hash + "\", \"status\": \"sat\"}\n{\"status\": sat}\n",
       ":2: not a JSON object line: "},
      {"status-number.jsonl", "{\"instance\": \"a.cnf\", \"status\": 1}\n",
       ":1: \"status\" is not a string"},
      {"no-status.jsonl", "{\"instance\": \"a.cnf\"}\n", ":1: no \"status\""},
      {"nested.jsonl", "{\"instance\": \"a.cnf\", \"status\": \"sat\", \"more\": [1]}\n",
       ":1: not a JSON object line: not a flat JSON object"},
      {"no-key.jsonl", "{\"status\": \"sat\"}\n", ":1: no hash and no instance path"},
  };
  for (const Case& c : cases) {
    const std::string path = folder.file(c.name, c.text);
    // A new object for each case, because many cases name a.cnf in the same folder and entries
    // kept from an earlier file could clash with the next one.
    ExpectedStatuses statuses;
    std::string error;
    EXPECT_FALSE(statuses.read_file(path, error)) << c.name;
    // Only the beginning is compared, since some messages go on with the JSON parser's own words
    // after "not a JSON object line: ". An error shorter than the expected text is no problem for
    // substr and simply compares unequal.
    EXPECT_EQ(error.substr(0, path.size() + c.error.size()), path + c.error) << c.name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // A file that cannot be opened has no line to name, so the system's reason follows the path
  // directly.
  ExpectedStatuses statuses;
  std::string error;
  EXPECT_FALSE(statuses.read_file(folder.path() + "/none.csv", error));
  EXPECT_EQ(error, folder.path() + "/none.csv: cannot open: No such file or directory");
}

TEST(ExpectedStatus, NormalAbsolutePaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/../c/./d.cnf", "/a/c/d.cnf"},
      {"//a///b.cnf", "/a/b.cnf"},
      {"/../a.cnf", "/a.cnf"},
      {"/a/b/", "/a/b"},
      {"/", "/"},
  };
  // None of these paths has to exist, as the work is on the text alone. A ".." at the root has
  // nothing to remove and is dropped: "/../a.cnf" gives "/a.cnf".
  for (const auto& [path, normal] : cases)
    EXPECT_EQ(normal_absolute_path(path), normal) << path;
  // A relative path is joined to the given folder before it is reduced: "/sets/x/b/../c.cnf"
  // becomes "/sets/x/c.cnf". An absolute path ignores the folder.
  EXPECT_EQ(normal_absolute_path("b/../c.cnf", "/sets/x"), "/sets/x/c.cnf");
  EXPECT_EQ(normal_absolute_path("/abs.cnf", "/sets/x"), "/abs.cnf");
}

} // namespace
} // namespace kel::host
