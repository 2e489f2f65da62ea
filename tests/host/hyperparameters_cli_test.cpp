// The hyperparameters text as `kel solve --hyperparameters` hands it over: which texts the
// module accepts, which it refuses with its one fixed error, and that the text's buffer is
// released by the module (the host sees nothing outstanding; the module's own counter of held
// bytes drops by exactly the text's capacity, since it never counted the host's allocation).
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <optional>

namespace kel::test {
namespace {

const char* const kPanic = "Panic occurred calling solve_challenge";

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
    EXPECT_EQ(f["error"], c.accepted ? "null" : kPanic) << c.name;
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

// The module takes the text as UTF-8 unchecked, so the host refuses anything else itself: one
// line, status 2, and no call of the module.
TEST(KelHyperparameters, TextsThatAreNotUtf8AreRefusedByTheHost) {
  static const std::string cnf = temp_file("hp8.cnf", "p cnf 3 2\n-1 -2 0\n-3 0\n");
  struct Case {
    const char* name;
    std::string text;
    const char* refusal; // null: accepted
  } cases[] = {
      {"two, three and four byte sequences", "{\"\xC3\xA9\":\"\xE2\x82\xAC\xF0\x9F\x98\x80\"}",
       nullptr},
      {"the largest code point", "{\"\xF4\x8F\xBF\xBF\":1}", nullptr},
      {"a byte that never begins a sequence", "{\"a\":\"\xFF\"}", "byte 7 (0xFF)"},
      {"a lone continuation byte", "{\"\x80\":1}", "byte 3 (0x80)"},
      {"an overlong slash", "{\"\xC0\xAF\":1}", "byte 3 (0xC0)"},
      {"an overlong three-byte form", "{\"\xE0\x80\xAF\":1}", "byte 3 (0xE0)"},
      {"a surrogate", "{\"\xED\xA0\x80\":1}", "byte 3 (0xED)"},
      {"past U+10FFFF", "{\"\xF4\x90\x80\x80\":1}", "byte 3 (0xF4)"},
      {"a sequence cut short by the quote", "{\"\xE2\x82\":1}", "byte 3 (0xE2)"},
      {"a sequence cut short by the end", "{}\xE2\x82", "byte 3 (0xE2)"},
  };
  for (const Case& c : cases) {
    KelRun run =
        run_kel({"solve", "--dimacs", cnf, "--format", "json", "--hyperparameters", c.text});
    if (c.refusal == nullptr) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_NE(run.out.find("\"error\":null"), std::string::npos) << c.name << ": " << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.out, "") << c.name << ": the module must not be called";
    EXPECT_EQ(run.err, std::string("kel: --hyperparameters: not UTF-8: ") + c.refusal +
                           " does not begin a well-formed sequence\n")
        << c.name;
  }
}

} // namespace
} // namespace kel::test
