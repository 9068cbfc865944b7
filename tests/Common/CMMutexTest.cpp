/*
 * Checks the locks with a second thread that must either get through or stay blocked, and the
 * sleep functions against the steady clock. The thread sets an atomic flag while it holds the
 * lock, and the test reads that flag before and after its own unlock.
 */
#include "Common/CMMutex.h"
#include "Common/CMRWLock.h"
#include "Common/CMSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CMMutexTest, RecursiveLockIsFreeOnlyAfterAsManyUnlocks)
{
    CMMutex mtx;
    mtx.Lock();
    mtx.Lock();  // a second lock from the owner proceeds

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        CMAutoMutex guard(mtx);
        acquired = true;
    });

    mtx.Unlock();
    // Gives the other thread time to reach the lock. If it starts late the check still passes, so
    // a correct mutex cannot fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load()) << "the mutex was free after one of two unlocks";
    mtx.Unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(CMMutexTest, RWLockAdmitsReadersTogetherAndWritersAlone)
{
    CMRWLock lock;
    lock.LockR();
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.LockR();
        readerIn = true;
        lock.UnlockR();
    });
    // This join returns only if the second reader gets in while the first still holds the lock.
    reader.join();
    EXPECT_TRUE(readerIn.load());

    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.LockW();
        writerIn = true;
        lock.UnlockW();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(writerIn.load()) << "a writer entered while a reader held the lock";
    lock.UnlockR();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

TEST(CMSleepTest, SleepsAtLeastTheAskedTime)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, SleepMS(30));
    EXPECT_EQ(0, SleepUS(2000));
    // 30 ms and 2000 us make 32 ms. Only the lower bound is tested, since a sleep may run over.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(32));
    EXPECT_EQ(0, SleepS(0));
}

}  // namespace
