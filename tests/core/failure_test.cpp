// A failure is reported once, with its message and place, when it is raised; catching it
// reads nothing more.
#include "kel/core/failure.h"
#include "kel/core/vec.h"

#include <gtest/gtest.h>

namespace {

TEST(Failure, ReportsMessageAndPlaceOnceWhenRaised) {
  testing::internal::CaptureStderr();
  int line = 0;
  try {
    line = __LINE__ + 1;
    KEL_FAILF("bad %s number %d", "input", 7);
  } catch (const kel::Failure&) {
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report, "kel: failure at " + std::string(__FILE__) + ":" + std::to_string(line) +
                        ": bad input number 7\n");
}

TEST(Failure, CheckedIndexingReportsLengthAndIndexOnce) {
  auto v = kel::Vec<int>::filled(2, 0);
  testing::internal::CaptureStderr();
  EXPECT_THROW((void)v[5], kel::Failure);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("index out of bounds: the len is 2 but the index is 5"), std::string::npos)
      << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

} // namespace
