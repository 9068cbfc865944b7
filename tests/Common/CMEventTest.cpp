/*
 * Checks how an event object stores its flag, blocks waiters and refuses work before it is
 * created. Each test builds its own event from a manual-reset choice and an initial state, calls
 * Create where a working event is needed, and then drives Set, Wait, IsTriggered and Destroy. The
 * threaded tests share the event by reference with helper threads and join them before it goes out
 * of scope.
 */
#include "Common/CMEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct WaitZeroCase
{
    // Printed with a failing check, since the loop itself gives no hint which row failed.
    const char* name;
    bool bCreate;
    bool bManual;
    bool bInitial;
    bool bExpectWait;
    // Differs from bInitial only for the automatic event: its successful wait consumes the flag.
    bool bExpectTriggeredAfter;
};

TEST(CMEventTest, WaitZeroTable)
{
    const WaitZeroCase cases[] = {
        {"auto triggered", true, false, true, true, false},
        {"manual triggered", true, true, true, true, true},
        {"auto clear", true, false, false, false, false},
        {"manual clear", true, true, false, false, false},
        {"never created, triggered", false, true, true, false, true},
        {"never created, clear", false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        CMEvent ev(c.bManual, c.bInitial);
        if (c.bCreate)
        {
            ASSERT_TRUE(ev.Create()) << c.name;
        }
        // A zero timeout polls. The 500 ms bound is loose enough for a busy machine but still
        // catches a wait that blocks.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.bExpectWait, ev.Wait(0)) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << c.name;
        EXPECT_EQ(c.bExpectTriggeredAfter, ev.IsTriggered()) << c.name;
    }
}

TEST(CMEventTest, NeverCreatedRefusesEverything)
{
    CMEvent ev(true, false);
    EXPECT_FALSE(ev.EnsureInitialized());
    EXPECT_FALSE(ev.Set());
    EXPECT_FALSE(ev.IsTriggered());
    EXPECT_FALSE(ev.Reset());
    EXPECT_FALSE(ev.Wait(-1));  // must not block
}

TEST(CMEventTest, CreateTwiceAndDestroy)
{
    CMEvent ev(false, false);
    EXPECT_TRUE(ev.Create());
    EXPECT_TRUE(ev.Create());
    EXPECT_TRUE(ev.Set());
    EXPECT_TRUE(ev.Destroy());
    EXPECT_FALSE(ev.EnsureInitialized());
    EXPECT_FALSE(ev.Set());
    EXPECT_TRUE(ev.Create());
    EXPECT_TRUE(ev.Wait(0));  // the flag survives a re-create
}

TEST(CMEventTest, DeadlineCarriesNanoseconds)
{
    // 900,000,000 ns plus the 999 ms remainder is 1,899,000,000 ns, so one second carries: 100 + 1
    // + 1 = 102.
    timespec now{100, 900000000};
    timespec d = CMEvent::ComputeDeadline(now, 1999);
    EXPECT_EQ(102, d.tv_sec);
    EXPECT_EQ(899000000, d.tv_nsec);

    d = CMEvent::ComputeDeadline(timespec{5, 0}, 0);
    EXPECT_EQ(5, d.tv_sec);
    EXPECT_EQ(0, d.tv_nsec);

    d = CMEvent::ComputeDeadline(timespec{5, 999999999}, 1);
    EXPECT_EQ(6, d.tv_sec);
    EXPECT_EQ(999999, d.tv_nsec);
}

TEST(CMEventTest, TimedWaitOnClearEventTimesOut)
{
    CMEvent ev(false, false);
    ASSERT_TRUE(ev.Create());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ev.Wait(1999));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1999));
}

TEST(CMEventTest, TimedWaitWakesOnSet)
{
    CMEvent ev(false, false);
    ASSERT_TRUE(ev.Create());
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ev.Set();
    });
    // Ten seconds is only a ceiling. If Set came first, the flag would still be there for this
    // wait.
    EXPECT_TRUE(ev.Wait(10000));
    EXPECT_FALSE(ev.IsTriggered());
    setter.join();
}

// One Set of an automatic-reset event releases exactly one of two waiters;
// a manual-reset event releases both.
TEST(CMEventTest, SetReleasesOneAutoWaiterOrAllManualWaiters)
{
    for (bool bManual : {false, true})
    {
        CMEvent ev(bManual, false);
        ASSERT_TRUE(ev.Create());
        std::atomic<int> released{0};
        // The timeout lets the losing automatic waiter return false, so both joins finish.
        std::thread w1([&] { if (ev.Wait(1000)) ++released; });
        std::thread w2([&] { if (ev.Wait(1000)) ++released; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ev.Set();
        w1.join();
        w2.join();
        EXPECT_EQ(bManual ? 2 : 1, released.load()) << (bManual ? "manual" : "auto");
    }
}

}  // namespace
