// Repeated log lines of one kind kept to one a second.
#include "Common/log/CMLogThrottle.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(CMLogThrottleTest, FirstLineAtOnceThenOneASecondWithTheCountHeldBack)
{
    CMLogThrottle throttle;
    const auto t0 = CMLogThrottle::Clock::now();
    struct Step
    {
        int ms;
        bool allowed;
        unsigned held;
    } steps[] = {
        {0, true, 0}, {1, false, 1}, {500, false, 2}, {999, false, 3}, {1000, true, 3}, {1001, false, 1},
        {2500, true, 1}, {4000, true, 0},
    };
    for (const Step& s : steps)
    {
        unsigned nHeld = 99;
        EXPECT_EQ(s.allowed, throttle.AllowAt(t0 + milliseconds(s.ms), nHeld)) << s.ms;
        EXPECT_EQ(s.held, nHeld) << s.ms;
    }
}

TEST(CMLogThrottleTest, ResetEndsARunSoThatTheNextLineIsWrittenAtOnce)
{
    CMLogThrottle throttle;
    const auto t0 = CMLogThrottle::Clock::now();
    unsigned nHeld = 0;
    EXPECT_TRUE(throttle.AllowAt(t0, nHeld));
    EXPECT_FALSE(throttle.AllowAt(t0 + milliseconds(10), nHeld));
    EXPECT_EQ(1u, throttle.Reset());
    EXPECT_TRUE(throttle.AllowAt(t0 + milliseconds(20), nHeld));
    EXPECT_EQ(0u, nHeld);
}

}  // namespace
