// A failure is reported once, with its message and place, when it is raised; what is caught
// carries the same message, formatted.
#include "kel-core/include/kel/core/failure.h"
#include "kel-core/include/kel/core/vec.h"

#include <gtest/gtest.h>

namespace {

TEST(Failure, ReportsMessageAndPlaceOnceWhenRaisedAndCarriesTheFormattedText) {
  testing::internal::CaptureStderr();
  int line = 0;
  std::string message;
  try {
    line = __LINE__ + 1;
    KEL_FAILF("bad %s number %d", "input", 7);
  } catch (const kel::Failure& failure) {
    message = failure.message;
  }
  std::string report = testing::internal::GetCapturedStderr();
  // The place is the source path relative to the repository, whatever folder it was built in.
  EXPECT_EQ(report, "kel: failure at tests/core/failure_test.cpp:" + std::to_string(line) +
                        ": bad input number 7\n");
  EXPECT_EQ(message, "bad input number 7");
}

TEST(Failure, PlainAndOverlongMessagesAreCarriedAsReported) {
  testing::internal::CaptureStderr();
  std::string plain, overlong;
  try {
    kel::fail("capacity overflow");
  } catch (const kel::Failure& failure) {
    plain = failure.message;
  }
  const std::string long_text(2 * kel::kFailureMessageSize, 'x');
  try {
    KEL_FAILF("%s", long_text.c_str());
  } catch (const kel::Failure& failure) {
    overlong = failure.message;
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(plain, "capacity overflow");
  EXPECT_EQ(overlong, long_text.substr(0, kel::kFailureMessageSize - 1));
  EXPECT_NE(report.find(": " + overlong + "\n"), std::string::npos);
}

TEST(Failure, CheckedIndexingReportsLengthAndIndexOnce) {
  auto v = kel::Vec<int>::filled(2, 0);
  testing::internal::CaptureStderr();
  std::string message = "no failure";
  try {
    (void)v[5];
  } catch (const kel::Failure& failure) {
    message = failure.message;
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "index out of bounds: the len is 2 but the index is 5");
  EXPECT_NE(report.find(": " + message + "\n"), std::string::npos) << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

} // namespace
