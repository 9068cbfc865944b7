/*
 * Captures what a CMTracer prints over its lifetime, one line when built and one when destroyed,
 * and checks the text and the elapsed ticks.
 */
#include "Common/log/CMTracer.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/CMSleep.h"
#include "tests/support/OutputCapture.h"

namespace {

TEST(CMTracerTest, PrintsEntryAndExitWithElapsedTicks)
{
    testsupport::OutputCapture capture;
    {
        CMTracer t("t");
        SleepMS(50);
    }
    const std::string strOut = capture.Stop();

    const std::string strHead = "t>>>\nt<<< (TickCount:";
    ASSERT_EQ(strOut.compare(0, strHead.size(), strHead), 0) << strOut;
    ASSERT_GE(strOut.size(), strHead.size() + 3) << strOut;
    ASSERT_EQ(strOut.substr(strOut.size() - 2), ")\n") << strOut;
    // Cuts off the head and the closing two characters, so "(TickCount:53)" leaves "53".
    const std::string strTicks = strOut.substr(strHead.size(), strOut.size() - strHead.size() - 2);
    ASSERT_EQ(strTicks.find_first_not_of("0123456789"), std::string::npos) << strOut;
    EXPECT_GE(std::stol(strTicks), 50);
}

}  // namespace
