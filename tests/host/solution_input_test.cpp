// The assignments kel verify reads: a competition model (partial ones too), the 0/1 string of
// kel solve's JSON report and the Solution text, each told from its characters; and one line
// saying what is wrong with a text that is none of them or does not fit the challenge.
#include "host/solution_input.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <gtest/gtest.h>

namespace kel::host {
namespace {

std::string solution_text(std::vector<std::uint8_t> bits) {
  satisfiability::Solution s{Vec<std::uint8_t>::from(bits.data(), bits.size())};
  return satisfiability::write_solution_text(s);
}

TEST(SolutionInput, EachFormGivesItsAssignment) {
  const struct {
    const char* what;
    std::string text;
    const char* form;
    std::vector<std::int8_t> values;
  } cases[] = {
      {"a competition model over two lines, with comments",
       "c by a solver\ns SATISFIABLE\nv 1 -2\nv 3 0\nc done\n",
       "a competition model",
       {1, 0, 1}},
      {"a model without its status line", "v -1 -2 -3 0", "a competition model", {0, 0, 0}},
      {"a partial model: variables 2 and 3 not given",
       "s SATISFIABLE\nv -1 0\n",
       "a competition model",
       {0, -1, -1}},
      {"a 0/1 string", "011\n", "a 0/1 string", {0, 1, 1}},
      {"a Solution text", solution_text({1, 0, 1}), "a Solution text", {1, 0, 1}},
      // Base64 may begin with any of the competition's letters, but holds no space.
      {"a Solution text of a single variable", solution_text({1}), "a Solution text", {1}},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<Assignment> a = read_assignment(c.text, c.values.size(), error);
    ASSERT_TRUE(a) << c.what << ": " << error;
    EXPECT_STREQ(a->form, c.form) << c.what;
    EXPECT_EQ(a->values, c.values) << c.what;
    EXPECT_EQ(a->not_given,
              static_cast<std::uint64_t>(std::count(c.values.begin(), c.values.end(), -1)))
        << c.what;
  }
}

TEST(SolutionInput, WhatDoesNotFitIsOneLine) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"s UNSATISFIABLE\n",
       "line 1: the solver's answer is 's UNSATISFIABLE': it gives no model to check"},
      {"s UNKNOWN", "line 1: the solver's answer is 's UNKNOWN': it gives no model to check"},
      {"s SATISFIABLE\n", "'s SATISFIABLE' but no 'v' line"},
      {"v 1 2", "the 'v' lines do not end with 0 (the output is cut short?)"},
      {"v 1 -4 0", "line 1: literal -4 names a variable beyond the challenge's 3"},
      {"v 1 -1 0", "line 1: variable 1 is given both values"},
      {"v 1 0 2", "line 1: a literal after the model's closing 0"},
      {"v 1 two 0", "line 1: 'two' is not a literal"},
      {"c fine\nx 1 0\n", "line 2: neither a 'c', 's' nor 'v' line: 'x 1 0'"},
      {"01", "a 0/1 string of 2 characters for 3 variables"},
      {"0110", "a 0/1 string of 4 characters for 3 variables"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(read_assignment(c.text, 3, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // A Solution text of another count is refused by its reader, which says so.
  std::string error;
  EXPECT_FALSE(read_assignment(solution_text({1, 0}), 3, error));
  EXPECT_NE(error.find('3'), std::string::npos) << error;
}

} // namespace
} // namespace kel::host
