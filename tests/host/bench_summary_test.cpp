// The summary of two settings on one batch, against figures worked out by hand for a small
// table of outcomes: what each solved and missed, their PAR-2 scores, which challenges each
// solved alone with the exact McNemar test, the ratios where both solved, and the wrong answers
// counted and shown first.
#include "host/bench_summary.h"

#include <gtest/gtest.h>

namespace kel::host {
namespace {

struct Outcome_ {
  Outcome outcome;
  double wall = 0;
  std::int64_t fuel = 0;
  double seconds = 0;
  std::int64_t deliveries = 2;
};

Batch batch() {
  Batch b;
  b.track = satisfiability::Track{100, 4200};
  b.count = 8;
  b.fuel_budget = 1000;
  b.timeout_ms = 10000;
  return b;
}

SettingRows setting(const char* module, const std::vector<Outcome_>& outcomes,
                    const std::vector<std::optional<Satisfiability>>& expected) {
  SettingRows s;
  s.setting = {module, std::string(64, module[0]), std::nullopt};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    Row r;
    r.batch = batch();
    r.setting = s.setting;
    r.index = i;
    r.outcome = outcomes[i].outcome;
    r.expected = expected[i];
    r.wall_seconds = outcomes[i].wall;
    if (r.outcome == Outcome::solved || r.outcome == Outcome::unsolved) {
      r.fuel_used = outcomes[i].fuel;
      r.seconds = outcomes[i].seconds;
      r.deliveries = outcomes[i].deliveries;
    }
    if (r.outcome == Outcome::fuel) r.fuel_used = batch().fuel_budget;
    s.rows.push_back(r);
  }
  return s;
}

constexpr auto sat = Satisfiability::sat;
constexpr auto unsat = Satisfiability::unsat;
const std::vector<std::optional<Satisfiability>> kExpected = {sat,   sat,          sat, sat,
                                                              unsat, std::nullopt, sat, unsat};

// index: A                      B
//   0    solved 1 s, fuel 100   solved 2 s, fuel 200
//   1    solved 2 s, fuel 300   solved 1 s, fuel 100
//   2    solved 1 s, fuel 50    timeout
//   3    solved 3 s, fuel 400   fuel
//   4    timeout (unsat)        timeout (unsat)
//   5    solved 1 s, fuel 100   solved 1 s, fuel 100 (status unknown)
//   6    a model that fails     solved 4 s, fuel 800
//   7    solved, expected unsat timeout (unsat)
std::vector<SettingRows> table() {
  const Outcome_ timeout{Outcome::timeout, 10};
  return {setting("a.so",
                  {{Outcome::solved, 1, 100, 0.5},
                   {Outcome::solved, 2, 300, 1.5},
                   {Outcome::solved, 1, 50, 0.25},
                   {Outcome::solved, 3, 400, 2},
                   timeout,
                   {Outcome::solved, 1, 100, 0.5},
                   {Outcome::unsolved, 1, 90, 0.5, 2},
                   {Outcome::solved, 1, 10, 0.1}},
                  kExpected),
          setting("b.so",
                  {{Outcome::solved, 2, 200, 1},
                   {Outcome::solved, 1, 100, 0.5},
                   timeout,
                   {Outcome::fuel, 2},
                   timeout,
                   {Outcome::solved, 1, 100, 0.5},
                   {Outcome::solved, 4, 800, 3},
                   timeout},
                  kExpected)};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

bool has(const std::vector<std::string>& all, const std::string& line) {
  return std::find(all.begin(), all.end(), line) != all.end();
}

TEST(BenchSummary, TwoSettingsAgainstFiguresWorkedOutByHand) {
  const std::string text = summary_text(batch(), table(), SummaryContext{});
  const std::vector<std::string> all = lines(text);
  ASSERT_FALSE(all.empty());
  // A's two wrong answers come before anything else.
  EXPECT_EQ(all[0], "WRONG:       A: 2 answers contradict what is known: index 6 delivered a model "
                    "that fails the check; index 7 solved, but expected unsatisfiable")
      << text;
  for (const std::string& line : {
           std::string("expected:    5 sat, 2 unsat, 1 unknown"),
           std::string("module A:    a.so (sha256 aaaaaaaaaaaa)"),
           std::string("  solved:      6/8 (75.0%)"),
           std::string("  outcomes:    6 solved, 1 unsolved, 0 fuel, 1 timeout, 0 memory, 0 error"),
           std::string(
               "  not solved:  1 satisfiable (missed), 1 unsatisfiable (nothing to find), 0 "
               "of unknown status"),
           // Over indices 0-3, 5 and 6 (4 and 7 are known unsatisfiable): 1 + 2 + 1 + 3 + 1 and
           // twice the 10 s limit for 6; fuel 100 + 300 + 50 + 400 + 100 + 2 * 1000.
           std::string("  par-2:       wall 28 s (mean 4.667 s), fuel 2950 (mean 491.7) over 6 not "
                       "known unsatisfiable"),
           std::string("module B:    b.so (sha256 bbbbbbbbbbbb)"),
           std::string("  solved:      4/8 (50.0%)"),
           std::string(
               "  not solved:  2 satisfiable (missed), 2 unsatisfiable (nothing to find), 0 "
               "of unknown status"),
           // 2 + 1 + 20 + 20 + 1 + 4; fuel 200 + 100 + 2000 + 2000 + 100 + 800.
           std::string("  par-2:       wall 48 s (mean 8 s), fuel 5200 (mean 866.7) over 6 not "
                       "known unsatisfiable"),
           // Only A: 2, 3 and 7; only B: 6. p = 2 P(X <= 1), X ~ Binomial(4, 1/2) = 10/16.
           std::string("A vs B:      solved by both 3, only A 3, only B 1, by neither 1 (exact "
                       "McNemar p = 0.625)"),
           // Ratios 0.5, 3 and 1 on 0, 1 and 5; one each way and a tie: p = min(1, 2 * 3/4).
           std::string(
               "  fuel A/B:    median 1 (too few for a 95% interval) over 3 solved by both; "
               "A less in 1, B less in 1 (sign test p = 1)"),
           std::string("  seconds A/B: median 1 (too few for a 95% interval) over 3 solved by "
                       "both; A less in 1, B less in 1 (sign test p = 1)"),
       })
    EXPECT_TRUE(has(all, line)) << "no line\n" << line << "\nin\n" << text;
}

TEST(BenchSummary, SixRatiosHaveAnIntervalFromTheirExtremes) {
  // n = 6: k = 1, since 2 P(X <= 0) = 2/64 <= 0.05 < 2 P(X <= 1) = 14/64; the interval is
  // [r(1), r(6)], the median the geometric mean of the middle two.
  std::vector<Outcome_> a, b;
  for (std::int64_t fuel : {50, 100, 200, 200, 400, 800}) {
    a.push_back({Outcome::solved, 1, fuel, 1});
    b.push_back({Outcome::solved, 1, 100, 1});
  }
  Batch six = batch();
  six.count = 6;
  const std::vector<std::optional<Satisfiability>> unknown(6);
  const std::string text =
      summary_text(six, {setting("a.so", a, unknown), setting("b.so", b, unknown)}, {});
  EXPECT_TRUE(has(lines(text), "  fuel A/B:    median 2 (95% interval 0.5 to 8) over 6 solved by "
                               "both; A less in 1, B less in 4 (sign test p = 0.375)"))
      << text;
  EXPECT_EQ(text.find("WRONG"), std::string::npos) << text;
  EXPECT_EQ(text.find("not solved:"), std::string::npos) << "nothing is known to split by";
}

TEST(BenchSummary, OneSettingNamesItsModuleAndShowsItsWrongAnswersFirst) {
  std::vector<SettingRows> one = {table()[0]};
  one[0].setting.hyperparameters = R"({"cb":3})";
  const std::vector<std::string> all = lines(summary_text(batch(), one, SummaryContext{}));
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0].rfind("WRONG:       2 answers contradict what is known: index 6 ", 0), 0u)
      << all[0];
  EXPECT_EQ(all[1], "track:       num_variables=100,clauses_to_variables_ratio=4200");
  EXPECT_EQ(all[2], R"(module:      a.so (sha256 aaaaaaaaaaaa), hyperparameters {"cb":3})");
  EXPECT_TRUE(has(all, "solved:      6/8 (75.0%)"));
  EXPECT_TRUE(has(all, "limits:      fuel 1,000, time 10 s per challenge"));
}

} // namespace
} // namespace kel::host
