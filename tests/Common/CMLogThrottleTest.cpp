// Repeated log lines of one kind kept to one a second.
#include "Common/log/CMLogThrottle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(CMLogThrottleTest, FirstLineAtOnceThenOneASecondWithTheCountHeldBack)
{
    // The clock is read once and every call passes its own time, so the steps run without waiting
    // and their offsets are exact.
    CMLogThrottle throttle;
    const auto t0 = CMLogThrottle::Clock::now();
    struct Step
    {
        int ms;
        bool allowed;
        // Traced through the table: the lines at 1, 500 and 999 ms are held, so the one at 1000 ms
        // passes and reports 3. The count then starts again, which is why 1001 ms gives 1 and not
        // 4.
        unsigned held;
    } steps[] = {
        {0, true, 0}, {1, false, 1}, {500, false, 2}, {999, false, 3}, {1000, true, 3}, {1001, false, 1},
        {2500, true, 1}, {4000, true, 0},
    };
    for (const Step& s : steps)
    {
        // No step expects 99, so a call that leaves nHeld unwritten fails the check.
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
    // Reset hands back the count still held, here the line at 10 ms, which would otherwise go
    // unreported.
    EXPECT_EQ(1u, throttle.Reset());
    EXPECT_TRUE(throttle.AllowAt(t0 + milliseconds(20), nHeld));
    EXPECT_EQ(0u, nHeld);
}

// Lines from several threads at once: within one interval exactly one is
// written, and none is lost from the count.
TEST(CMLogThrottleTest, ThreadsShareOneThrottle)
{
    CMLogThrottle throttle;
    const auto t0 = CMLogThrottle::Clock::now();
    std::vector<std::thread> threads;
    std::vector<int> written(4, 0);
    for (size_t t = 0; t < written.size(); ++t)
        threads.emplace_back([&throttle, &written, t0, t] {
            for (int i = 0; i < 1000; ++i)
            {
                unsigned nHeld = 0;
                // Each thread adds to its own element only, so written needs no lock. Offsets of 0
                // to 9 ms keep all 4000 calls within one interval.
                written[t] += throttle.AllowAt(t0 + milliseconds(i % 10), nHeld) ? 1 : 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    int nWritten = 0;
    for (int n : written)
        nWritten += n;
    EXPECT_EQ(1, nWritten);
    unsigned nHeld = 0;
    EXPECT_TRUE(throttle.AllowAt(t0 + milliseconds(1000), nHeld));
    EXPECT_EQ(3999u, nHeld);
}

}  // namespace
