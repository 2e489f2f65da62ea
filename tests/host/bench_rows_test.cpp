// The rows of a batch: every field is written and read back as it was, a figure that is not
// known is null in JSON and an empty CSV field (a known 0 stays 0), and the README lists the
// fields the writer writes, in its order.
#include "host/bench_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kel::host {
namespace {

// Fills the optional fields that timeout_row() leaves unknown, so the two rows between them
// exercise values and nulls. The track stays unset because read_row_json refuses a row naming both
// a track and an instance.
Row instance_row() {
  Row r;
  r.batch.count = 6;
  r.batch.fuel_budget = 1000000;
  r.batch.timeout_ms = 2500;
  r.batch.cpu_limit_seconds = 2;
  r.batch.memory_limit = 1 << 26;
  r.batch.address_space_limit = 1 << 30;
  r.setting = {"lib/libvelunder.so", std::string(64, 'a'), R"({"cb": 2.06})"};
  r.kel_version = "0.1.0 (commit 0123456789ab)";
  r.index = 4;
  r.seed.bytes[0] = 4;
  // The comma and the quotes force CSV quoting: the name has to come out as "sets/a,b
  // ""q"".cnf.xz", which the CSV test looks for.
  r.instance = "sets/a,b \"q\".cnf.xz";
  r.hash = std::string(64, 'b');
  r.expected = Satisfiability::sat;
  r.host = "node7";
  r.outcome = Outcome::solved;
  r.deliveries = 2;
  r.fuel_used = 0; // a plain module's: known, and 0
  r.seconds = 0.25;
  r.wall_seconds = 0.5;
  r.cpu_seconds = 0.375;
  r.max_rss_bytes = 1 << 22;
  r.max_memory_usage = 4096;
  r.total_memory_usage = 8192;
  // The largest 64-bit value: a reader that went through a double would round it to 2^64 and lose
  // it.
  r.runtime_signature = UINT64_MAX;
  r.solution_text = "eNpjZoACRgYAAC4ABQ==";
  return r;
}

// A child killed at its wall-clock limit: nothing of the call is known.
Row timeout_row() {
  Row r;
  // Written as "num_variables=20,clauses_to_variables_ratio=4267"; tests below search for that
  // exact text, so changing these numbers means changing them there too.
  r.batch.track = satisfiability::Track{20, 4267};
  r.batch.count = 3;
  r.batch.timeout_ms = 200;
  r.setting = {"/m.so", std::string(64, 'c'), std::nullopt};
  r.kel_version = "0.1.0";
  r.index = 2;
  r.seed.bytes[0] = 2;
  r.hash = std::string(64, 'd');
  r.host = "vm";
  // 128 + 9, the status of a child ended by SIGKILL.
  r.status = 137;
  r.outcome = Outcome::timeout;
  r.limit_hit = LimitHit::wall;
  // The 200 ms limit in seconds. The refusal test replaces the text "wall_seconds":0.2, so the
  // writer has to print it in this short form.
  r.wall_seconds = 0.2;
  r.cpu_seconds = 0.2;
  r.max_rss_bytes = 1 << 20;
  return r;
}

TEST(BenchRows, EveryFieldReadsBackAsItWasWritten) {
  for (const Row& row : {instance_row(), timeout_row()}) {
    const std::string json = row_json(row);
    Row back;
    std::string error;
    ASSERT_TRUE(read_row_json(json, back, error)) << error << "\n" << json;
    // Writing the row again compares every written field at once. The direct comparisons after it
    // catch what this cannot: a value the writer drops reads back as absent and gives the same
    // text twice.
    EXPECT_EQ(row_json(back), json);
    EXPECT_EQ(back.instance, row.instance);
    EXPECT_EQ(back.hash, row.hash);
    EXPECT_EQ(back.expected, row.expected);
    EXPECT_TRUE(back.setting.same_as(row.setting));
    EXPECT_EQ(back.setting.module, row.setting.module);
    EXPECT_EQ(back.limit_hit, row.limit_hit);
    EXPECT_EQ(back.runtime_signature, row.runtime_signature);
    EXPECT_EQ(back.batch.cpu_limit_seconds, row.batch.cpu_limit_seconds);
    EXPECT_EQ(back.batch.address_space_limit, row.batch.address_space_limit);
    EXPECT_FALSE(batch_difference(back.batch, row.batch)) << json;
  }
}

TEST(BenchRows, WhatIsNotKnownIsNullAndAnEmptyFieldButAKnownZeroIsZero) {
  const std::string json = row_json(timeout_row());
  for (const char* key : {"instance", "expected", "hyperparameters", "cpu_limit", "memory_limit",
                          "address_space_limit", "error", "deliveries", "fuel_used", "seconds",
                          "max_memory_usage", "total_memory_usage", "runtime_signature"})
    EXPECT_NE(json.find(std::string("\"") + key + "\":null"), std::string::npos) << key << json;
  EXPECT_EQ(json.find("solution_text"), std::string::npos) << "written only with --solutions";
  // The comma after the 0 ends the number, so that a figure such as 0.5 would not match.
  EXPECT_NE(row_json(instance_row()).find("\"fuel_used\":0,"), std::string::npos);

  // The CSV record has a column for every key, empty where JSON has null.
  const std::vector<std::string> keys = row_keys(true);
  const std::string csv = row_csv(timeout_row(), true);
  // Starts with one field, since n commas separate n + 1 fields.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : csv) {
    // Quotes stay in the field's text, as only emptiness is checked later. A doubled quote flips
    // the state twice and leaves it as it was; the comma inside the quoted track therefore splits
    // nothing.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  ASSERT_EQ(fields.size(), keys.size()) << csv;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // solution_text has a CSV column here but no key in the JSON, so it is counted as null by
    // name.
    const bool null =
        json.find("\"" + keys[i] + "\":null") != std::string::npos || keys[i] == "solution_text";
    // Checks both directions: a null has to be empty, and a known value must not be.
    EXPECT_EQ(fields[i].empty(), null) << keys[i] << " in " << csv;
  }
  // Text with commas and quotes is quoted as RFC 4180 has it.
  EXPECT_NE(row_csv(instance_row(), false).find(R"(,"sets/a,b ""q"".cnf.xz",)"), std::string::npos);
}

TEST(BenchRows, LinesThatAreNoRowOfOneBatchAreRefused) {
  const std::string row = row_json(timeout_row());
  // Edits one place in a valid row. Text that is not found fails the test, since the case would
  // otherwise run on an unchanged row.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = row;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The valid row has a track and a null instance: the first case adds an instance and so names
  // both, the second nulls the track and names neither.
  const struct {
    std::string line;
    const char* error;
  } cases[] = {
      {replaced("\"instance\":null", "\"instance\":\"a.cnf\""),
       "a row names either a \"track\" or an \"instance\", not both or neither"},
      {replaced("\"track\":\"num_variables=20,clauses_to_variables_ratio=4267\"", "\"track\":null"),
       "a row names either a \"track\" or an \"instance\", not both or neither"},
      {replaced("\"limit_hit\":\"wall\"", "\"limit_hit\":\"patience\""),
       "unknown limit_hit \"patience\""},
      {replaced("\"expected\":null", "\"expected\":\"maybe\""), "unknown expected \"maybe\""},
      {replaced("\"expected\":null", "\"expected\":1"), "\"expected\" is not a string"},
      {replaced("\"wall_seconds\":0.2", "\"wall_seconds\":null"),
       "\"wall_seconds\" is not a number"},
      {replaced("\"cpu_limit\":null", "\"cpu_limit\":-1"), "\"cpu_limit\" is negative"},
      {replaced(",\"module_sha256\":\"" + std::string(64, 'c') + "\"", ""), "no \"module_sha256\""},
  };
  for (const auto& c : cases) {
    Row back;
    std::string error;
    EXPECT_FALSE(read_row_json(c.line, back, error)) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
  }
}

TEST(BenchRows, BatchesDifferInTheFirstFieldThatDiffers) {
  const Batch base = timeout_row().batch;
  Batch instances = base;
  instances.track.reset();
  Batch cpu = base;
  cpu.cpu_limit_seconds = 5;
  Batch memory = base;
  memory.memory_limit = 100;
  Batch seeds = base;
  // Byte 31 rather than byte 0, so a comparison that stopped early would take the seed bases for
  // equal.
  seeds.seed_base.bytes[31] = 1;
  const struct {
    Batch other;
    const char* what;
    const char* a;
    const char* b;
  } cases[] = {
      {instances, "tracks", "num_variables=20,clauses_to_variables_ratio=4267", "an instance set"},
      {cpu, "CPU-time limits", "none", "5 s"},
      {memory, "memory limits", "none", "100 bytes"},
      {seeds, "seed bases", "", ""},
  };
  EXPECT_FALSE(batch_difference(base, base));
  for (const auto& c : cases) {
    const std::optional<BatchDifference> d = batch_difference(base, c.other);
    ASSERT_TRUE(d) << c.what;
    EXPECT_EQ(d->what, c.what);
    // An empty `a` in the table means that only the kind of difference is checked, as for the seed
    // bases.
    if (*c.a != '\0') {
      EXPECT_EQ(d->a, c.a);
      EXPECT_EQ(d->b, c.b);
    }
  }
}

// The table under "Row fields" in the README: one line per field, its key first.
std::vector<std::string> readme_fields() {
  // A README that cannot be opened gives an empty list, which fails the comparison with the
  // writer's keys.
  std::ifstream in(KEL_README);
  std::vector<std::string> keys;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 is a prefix test. The table's title and separator lines lack the
    // backquote and are passed over; from "| `index` |" the key is the 5 characters from position
    // 3 up to the closing backquote at 8.
    if (line.rfind("#### Row fields", 0) == 0)
      inside = true;
    else if (inside && line.rfind("#", 0) == 0)
      break;
    else if (inside && line.rfind("| `", 0) == 0)
      keys.push_back(line.substr(3, line.find('`', 3) - 3));
  }
  return keys;
}

TEST(BenchRows, TheReadmeListsEveryFieldInTheWritersOrder) {
  // Comparing whole vectors makes a missing, extra, repeated or misplaced field fail alike.
  EXPECT_EQ(readme_fields(), row_keys(true))
      << "the README's \"Row fields\" table differs from the fields of host/bench_rows.cpp";
}

} // namespace
} // namespace kel::host
