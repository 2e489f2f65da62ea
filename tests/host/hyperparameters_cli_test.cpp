// The hyperparameters text as `kel solve --hyperparameters` hands it over: which texts the
// module accepts, which it refuses with its one fixed error, and that the text's buffer is
// released by the module (the host sees nothing outstanding; the module's own counter of held
// bytes drops by exactly the text's capacity, since it never counted the host's allocation).
#include "kel_process.h"

#include <gtest/gtest.h>

#include <optional>

namespace kel::test {
namespace {

const char* const panic = "Panic occurred calling solve_challenge";

Fields solve_with(const std::optional<std::string>& text) {
  static const std::string cnf = temp_file("hp.cnf", "p cnf 3 2\n-1 -2 0\n-3 0\n");
  std::vector<std::string> args = {"solve", "--dimacs", cnf, "--format", "json"};
  if (text) {
    args.push_back("--hyperparameters");
    args.push_back(*text);
  }
  KelRun run = run_kel(args);
  std::vector<std::string> lines = lines_of(run.out);
  if (lines.size() != 1) {
    ADD_FAILURE() << "expected one report line, got: " << run.out << run.err;
    return {};
  }
  return parse_flat_object(lines[0]);
}

std::string nested(int lists) {
  return R"({"a":)" + std::string(lists, '[') + std::string(lists, ']') + "}";
}

TEST(KelHyperparameters, AcceptedAndRefusedTexts) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool accepted;
  } cases[] = {
      {"absent", std::nullopt, true},
      {"empty object", "{}", true},
      {"object with entries", R"({"b":1,"B":[true,null],"a":{"x":"y"},"b":2.5e3})", true},
      {"whitespace around", " \t\r\n{}\r\n\t ", true},
      {"space and line feed after", "{} \n", true},
      {"126 nested lists (127 levels)", nested(126), true},
      {"empty", "", false},
      {"only spaces", "   ", false},
      {"list", "[]", false},
      {"null", "null", false},
      {"number", "1", false},
      {"second brace", "{}}", false},
      {"letter after", "{}x", false},
      {"trailing comma", R"({"a":1,})", false},
      {"numeric key", "{1:2}", false},
      {"127 nested lists (128 levels)", nested(127), false},
      {"form feed before", "\f{}", false},
      {"byte-order mark before", "\xEF\xBB\xBF{}", false},
      {"unterminated", R"({"a":)", false},
      {"number out of range", R"({"a":1e999})", false},
  };
  Fields absent = solve_with(std::nullopt);
  ASSERT_EQ(absent["error"], "null");
  const long long baseline = std::stoll(absent["curr_memory_usage"]);
  for (const Case& c : cases) {
    Fields f = solve_with(c.text);
    if (f.empty()) continue;
    EXPECT_EQ(f["error"], c.accepted ? "null" : panic) << c.name;
    EXPECT_EQ(f["host_outstanding_bytes"], "0") << c.name;
    if (c.accepted) {
      long long capacity = c.text ? static_cast<long long>(c.text->size()) : 0;
      EXPECT_EQ(std::stoll(f["curr_memory_usage"]), baseline - capacity) << c.name;
      EXPECT_EQ(f["satisfied"], "true") << c.name;
    } else {
      EXPECT_EQ(f["deliveries"], "0") << c.name << ": the solver must not run";
    }
  }
}

} // namespace
} // namespace kel::test
