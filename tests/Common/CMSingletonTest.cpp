/*
 * Checks the lazily created instance behind CMSingleton from two sides: 32 threads racing for the
 * first one, and the cycle of create, destroy and create again. Constructor counters show how many
 * objects were really built. The counters and instances are shared by the whole process, so each
 * test uses a type of its own.
 */
#include "Common/CMSingleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_nConstructed{0};

struct SlowModule
{
    SlowModule()
    {
        ++g_nConstructed;
        // The pause widens the window for a second construction, and since value is set only after
        // it, a pointer handed out too early would read 0, not 99.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        value = 99;
    }
    int value = 0;
};

SlowModule* GetSingleton4SlowModule()
{
    static CMSingleton<SlowModule> s_singleton;
    return s_singleton.GetSingletonInstance();
}

TEST(CMSingletonTest, RacingThreadsConstructOnce)
{
    std::atomic<bool> go{false};
    std::vector<SlowModule*> seen(32, nullptr);
    std::vector<int> values(32, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 32; ++i)
    {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = GetSingleton4SlowModule();
            values[i] = seen[i]->value;
        });
    }
    // Released only once all 32 threads exist, so that their first calls are likely to overlap.
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, g_nConstructed.load());
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(seen[0], seen[i]);
        EXPECT_EQ(99, values[i]) << "a thread saw the instance before its constructor finished";
    }
    CMSingleton<SlowModule>::DestroySingletonInstance();
}

struct Counted
{
    Counted() { ++count; }
    static int count;
};
int Counted::count = 0;

TEST(CMSingletonTest, DestroyForgetsTheInstanceAndTheDestructorMarksIt)
{
    Counted* first = CMSingleton<Counted>::GetSingletonInstance();
    EXPECT_EQ(first, CMSingleton<Counted>::GetSingletonInstance());
    EXPECT_EQ(1, Counted::count);
    CMSingleton<Counted>::DestroySingletonInstance();
    Counted* second = CMSingleton<Counted>::GetSingletonInstance();
    EXPECT_EQ(2, Counted::count);

    EXPECT_FALSE(CMSingleton<Counted>::IsDestroyed());
    {
        CMSingleton<Counted> holder;
    }
    // The holder's destructor nulls the pointer without deleting the object.
    EXPECT_TRUE(CMSingleton<Counted>::IsDestroyed());
    // second still holds the address, so the test frees the object itself.
    delete second;
}

}  // namespace
