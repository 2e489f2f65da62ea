// The cactus plot's axes at the ends of the range of a double: the plot is drawn, with a few
// ticks, whatever the figures (a tick loop that summed its way up to an axis's end never ended
// once the end had overflowed).
#include "host/bench_plot.h"
#include "tests/host/kel_process.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Extreme {
  const char* name;
  std::vector<double> figures; // of solved challenges: fuel and seconds alike
};

void PrintTo(const Extreme& e, std::ostream* os) {
  *os << e.name;
}

class CactusPlot : public testing::TestWithParam<Extreme> {};

TEST_P(CactusPlot, HasFewTicksWhateverTheFigures) {
  std::vector<kel::host::PlotPoint> points;
  for (double v : GetParam().figures)
    points.push_back({true, v, v});
  // In a child with a deadline (and, in the plain build, a cap): a plot that never ends fails
  // the test instead of taking the machine's memory.
  auto child = kel::test::run_in_child([&](int report) {
    alarm(20);
    if (!kel::test::kSanitizedBuild) {
      rlimit cap{1ul << 30, 1ul << 30};
      setrlimit(RLIMIT_AS, &cap);
    }
    kel::test::write_all(report, kel::host::cactus_plot_svg(points, "extreme"));
  });
  ASSERT_TRUE(child.exited && child.exit_code == 0) << child.status() << " " << child.err;
  const std::string& svg = child.report;
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = svg.find("<line"); at != std::string::npos; at = svg.find("<line", at + 1))
    ++lines;
  EXPECT_LT(lines, 200u) << "ticks and grid lines";
}

INSTANTIATE_TEST_SUITE_P(
    Figures, CactusPlot,
    testing::Values(Extreme{"near_the_largest_double", {1.6e308}},
                    Extreme{"the_largest_double", {DBL_MAX}}, Extreme{"infinite", {HUGE_VAL}},
                    Extreme{"large_and_close", {1e300, 1.5e300, 1.7e300}},
                    Extreme{"the_smallest_double_to_the_largest", {DBL_TRUE_MIN, DBL_MAX}},
                    Extreme{"zero_and_large", {0, 9.2e18}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
