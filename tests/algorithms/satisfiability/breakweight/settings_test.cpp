/*
 * Checks how a JSON hyperparameter map becomes breakweight settings and how those settings then
 * alter the distribution picked for a clause width. The parsing tests go through one helper, which
 * parses a text, passes the map to read_settings and keeps the verdict, the settings and the
 * refusal message together. Accepted values are compared exactly and refusals by their whole
 * message, so a change of wording fails here too. The last test skips JSON and fills the settings
 * by hand.
 */
#include "kel-algorithms/src/satisfiability/breakweight/settings.h"
#include "kel-core/include/kel/core/json.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::breakweight {
namespace {

// The settings read from `text`, or the message that refused it.
struct Read {
  bool ok;
  Settings settings;
  std::string message;
};

// A text that is not valid JSON is a mistake in the test itself: the expectation reports it with
// the text, but does not stop the helper.
Read read(const char* text) {
  json::Object map;
  json::ParseError error;
  EXPECT_TRUE(json::parse_object(text, map, error)) << text;
  Read r;
  Text message;
  r.ok = read_settings(&map, r.settings, message);
  // The view is copied into an owning string because `message` ends with this function, while the
  // returned Read lives on.
  r.message = std::string(message.view());
  return r;
}

TEST(ReadSettings, AbsentOrEmptyKeepsTheDefaults) {
  Settings s;
  s.has_cb = true; // overwritten
  Text message;
  // A null map means no hyperparameters were given. It must succeed and reset what the caller left
  // in `s`, so a reused Settings carries nothing over.
  ASSERT_TRUE(read_settings(nullptr, s, message));
  EXPECT_FALSE(s.has_cb);
  EXPECT_FALSE(s.has_eps);
  EXPECT_EQ(s.max_flips, kUnlimitedFlips);
  const Read empty = read("{}");
  ASSERT_TRUE(empty.ok);
  EXPECT_FALSE(empty.settings.has_cb);
  EXPECT_EQ(empty.settings.max_flips, kUnlimitedFlips);
}

TEST(ReadSettings, AcceptsEachKeyInRange) {
  // The integer 1 for eps must be accepted and read as 1.0; a decimal point is not required.
  const Read r = read(R"({"max_flips": 5000, "eps": 1, "cb": 2.5})");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.settings.has_cb);
  EXPECT_EQ(r.settings.cb, 2.5);
  EXPECT_TRUE(r.settings.has_eps);
  EXPECT_EQ(r.settings.eps, 1.0);
  EXPECT_EQ(r.settings.max_flips, 5000u);
  // Both ends of the range, and a whole number in exponent form. The largest, 2^64 - 1, has no
  // exact double: it would round to 2^64, so the equality holds only if the integer keeps all its
  // digits.
  const struct {
    const char* text;
    std::uint64_t max_flips;
  } counts[] = {{R"({"max_flips": 1})", 1},
                {R"({"max_flips": 1e6})", 1000000},
                {R"({"max_flips": 18446744073709551615})", UINT64_MAX}};
  for (const auto& k : counts) {
    const Read c = read(k.text);
    ASSERT_TRUE(c.ok) << k.text << ": " << c.message;
    EXPECT_EQ(c.settings.max_flips, k.max_flips) << k.text;
  }
}

TEST(ReadSettings, RefusesUnknownKeysWrongTypesAndRanges) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"cb": "2"})", R"(hyperparameter "cb" must be a finite number above 0, not a string)"},
      {R"({"cb": 0})", R"(hyperparameter "cb" must be a finite number above 0, not 0)"},
      {R"({"cb": -1.5})", R"(hyperparameter "cb" must be a finite number above 0, not -1.5)"},
      {R"({"eps": null})", R"(hyperparameter "eps" must be a finite number above 0, not null)"},
      {R"({"eps": [1]})", R"(hyperparameter "eps" must be a finite number above 0, not a list)"},
      {R"({"max_flips": 0})",
       R"(hyperparameter "max_flips" must be a whole number from 1 to 18446744073709551615, not 0)"},
      {R"({"max_flips": 2.5})", R"(hyperparameter "max_flips" must be a whole number from 1 to )"
                                R"(18446744073709551615, not 2.5)"},
      {R"({"max_flips": -3})", R"(hyperparameter "max_flips" must be a whole number from 1 to )"
                               R"(18446744073709551615, not -3)"},
      {R"({"max_flips": 18446744073709551616})",
       R"(hyperparameter "max_flips" must be a whole number from 1 to 18446744073709551615, not )"
       R"(1.8446744073709552e+19)"},
      {R"({"max_flips": true})", R"(hyperparameter "max_flips" must be a whole number from 1 to )"
                                 R"(18446744073709551615, not true)"},
      {R"({"cb": {}})", R"(hyperparameter "cb" must be a finite number above 0, not an object)"},
      {R"({"seed": 1})",
       R"(unknown hyperparameter "seed" (breakweight reads cb, eps and max_flips))"},
      // Quotes, control bytes and length are kept to one readable line.
      {R"({"a\"b\n": 1})",
       R"(unknown hyperparameter "a\"b\x0a" (breakweight reads cb, eps and max_flips))"},
      {R"({"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": 1})",
       R"(unknown hyperparameter "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..." (breakweight reads )"
       R"(cb, eps and max_flips))"},
      // Keys come in byte order: the first refused one is reported.
      {R"({"zeta": 1, "cb": -1})",
       R"(hyperparameter "cb" must be a finite number above 0, not -1)"},
  };
  for (const auto& k : cases) {
    const Read r = read(k.text);
    EXPECT_FALSE(r.ok) << k.text;
    // The left side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(r.message, k.message) << k.text;
  }
}

TEST(ChosenDistribution, SettingsReplaceThePublishedConstants) {
  Settings s;
  // With neither flag set, width 3 keeps its built-in cb of 2.06.
  EXPECT_EQ(chosen_distribution(s, 3).cb, 2.06);
  s.has_cb = true;
  s.cb = 3.0;
  s.has_eps = true;
  s.eps = 0.5;
  const Distribution three = chosen_distribution(s, 3);
  EXPECT_EQ(three.form, Form::polynomial);
  EXPECT_EQ(three.cb, 3.0);
  EXPECT_EQ(three.eps, 0.5);
  // The same settings at width 5 select the exponential form, yet the cb of 3.0 still applies: the
  // override replaces the constant and not the choice of form.
  const Distribution five = chosen_distribution(s, 5);
  EXPECT_EQ(five.form, Form::exponential);
  EXPECT_EQ(five.cb, 3.0);
}

} // namespace
} // namespace kel::breakweight
