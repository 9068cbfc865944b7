// The gate of repeated log lines: the first of a run passes, then one a
// second, with the count of those held back in between.
#include "Common/CMRateLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(CMRateLimitTest, OneEventASecondWithTheCountHeldBack)
{
    steady_clock::time_point tNow = steady_clock::time_point() + std::chrono::hours(1);
    CMRateLimit gate(std::chrono::seconds(1), [&tNow] { return tNow; });
    struct Step
    {
        int iAdvanceMs;  // before the event
        bool bAllowed;
        uint64_t nHeld;
    };
    const std::vector<Step> steps = {
        {0, true, 0},      // the first of a run
        {10, false, 0},    {10, false, 0}, {10, false, 0},
        {969, false, 0},   // 999 ms after the last one let through
        {1, true, 4},      // a second after it: the four held back are counted
        {1, false, 0},
        {5000, true, 1},   // long after: passes, one was held back
        {1000, true, 0},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        tNow += milliseconds(steps[i].iAdvanceMs);
        uint64_t nHeld = 99;
        EXPECT_EQ(gate.Allow(nHeld), steps[i].bAllowed) << "event " << i;
        EXPECT_EQ(nHeld, steps[i].nHeld) << "event " << i;
    }
}

// Events from several threads at once: within one interval exactly one is
// let through, and none is lost from the count.
TEST(CMRateLimitTest, ThreadsShareOneGate)
{
    std::atomic<int> iHours{1};
    CMRateLimit gate(std::chrono::hours(1),
                     [&iHours] { return steady_clock::time_point() + std::chrono::hours(iHours.load()); });
    std::vector<std::thread> threads;
    std::vector<int> passed(4, 0);
    for (size_t t = 0; t < passed.size(); ++t)
        threads.emplace_back([&gate, &passed, t] {
            for (int i = 0; i < 1000; ++i)
            {
                uint64_t nHeld = 0;
                passed[t] += gate.Allow(nHeld) ? 1 : 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    int nPassed = 0;
    for (int n : passed)
        nPassed += n;
    EXPECT_EQ(nPassed, 1);
    iHours = 2;
    uint64_t nHeld = 0;
    EXPECT_TRUE(gate.Allow(nHeld));
    EXPECT_EQ(nHeld, 3999u);
}

}  // namespace
