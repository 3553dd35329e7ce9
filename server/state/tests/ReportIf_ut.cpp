// The report of an impossible state in a release build: the condition is evaluated once, a
// false one passes silently, a true one is counted and logged with its text and place.
#include <gtest/gtest.h>

#include <string>

#include "ReportIf.h"

namespace {

TEST(ReportIfTest, ATrueConditionIsCountedAndLoggedOnceAFalseOneIsSilent)
{
#ifndef NDEBUG
    GTEST_SKIP() << "debug builds stop at the report";
#endif
    int evaluated = 0;
    const uint64_t before = KorvReportCount();

    testing::internal::CaptureStderr();
    const bool quiet = KORV_REPORT_IF(++evaluated > 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(quiet);
    EXPECT_EQ(KorvReportCount(), before);

    testing::internal::CaptureStderr();
    const int line = __LINE__ + 1;
    const bool reported = KORV_REPORT_IF(++evaluated > 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(reported);
    EXPECT_EQ(evaluated, 2);
    EXPECT_EQ(KorvReportCount(), before + 1);
    EXPECT_NE(log.find("impossible state (++evaluated > 1)"), std::string::npos) << log;
    EXPECT_NE(log.find("ReportIf_ut.cpp:" + std::to_string(line)), std::string::npos) << log;
}

} // namespace
