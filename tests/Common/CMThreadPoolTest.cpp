#include "Common/CMThreadPool.h"
#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// A joined thread can still be counted by the kernel for a moment after
// pthread_join returns; give the count time to settle.
bool ThreadCountSettlesAt(int expected)
{
    return testsupport::WaitUntil([&] { return testsupport::CountProcessThreads() == expected; });
}

using testsupport::BaselineThreads;
using testsupport::CountProcessThreads;
using testsupport::WaitUntil;

// A one-shot work that blocks until the latch opens.
struct Latch
{
    std::mutex mtx;
    std::condition_variable cv;
    bool open = false;

    void Open()
    {
        std::lock_guard<std::mutex> lock(mtx);
        open = true;
        cv.notify_all();
    }
    void Await()
    {
        std::unique_lock<std::mutex> lock(mtx);
        cv.wait(lock, [this] { return open; });
    }
};

struct BlockedWork : CMWork
{
    Latch* pLatch = nullptr;
    std::atomic<bool> done{false};
    CMThread* pThread = nullptr;

    explicit BlockedWork(Latch* latch) : pLatch(latch)
    {
        SetName("Blocked");
        SetThreadProc(&BlockedWork::Proc);
        SetThreadContext(this);
    }
    static void* Proc(void* p)
    {
        auto* self = static_cast<BlockedWork*>(p);
        self->pLatch->Await();
        self->done = true;
        return nullptr;
    }
};

// The cyclic worker pattern of the engine modules: a pass, then a sleep,
// until the thread in its slot is asked to end.
struct LoopWork : CMWork
{
    CMThread* pThread = nullptr;
    std::atomic<int> passes{0};
    unsigned nSleepMS;

    explicit LoopWork(unsigned sleepMS) : nSleepMS(sleepMS)
    {
        SetName("Loop");
        SetThreadProc(&LoopWork::Proc);
        SetThreadContext(this);
    }
    static void* Proc(void* p)
    {
        auto* self = static_cast<LoopWork*>(p);
        while (self->pThread != nullptr && !self->pThread->IsTerminate())
        {
            ++self->passes;
            SleepMS(self->nSleepMS);
        }
        return nullptr;
    }
};

TEST(CMThreadPoolTest, NewThreadPerBusyWorkThenReuseOfIdleOne)
{
    const int base = BaselineThreads();
    ASSERT_GT(base, 0);
    {
        CMThreadPool pool;
        Latch latch;
        std::vector<std::unique_ptr<BlockedWork>> works;
        for (int i = 0; i < 3; ++i)
        {
            works.push_back(std::make_unique<BlockedWork>(&latch));
            ASSERT_EQ(0, pool.ExecuteTask(works.back().get(), works.back()->pThread));
            EXPECT_NE(nullptr, works.back()->pThread);
        }
        EXPECT_EQ(base + 3, CountProcessThreads());
        EXPECT_EQ(3u, pool.GetBusyCount());

        latch.Open();
        ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleCount() == 3; }));
        EXPECT_EQ(0u, pool.GetBusyCount());

        Latch latch2;
        BlockedWork fourth(&latch2);
        ASSERT_EQ(0, pool.ExecuteTask(&fourth, fourth.pThread));
        EXPECT_EQ(base + 3, CountProcessThreads()) << "an idle thread should have been reused";
        const bool reused = fourth.pThread == works[0]->pThread || fourth.pThread == works[1]->pThread ||
                            fourth.pThread == works[2]->pThread;
        EXPECT_TRUE(reused);
        latch2.Open();
        ASSERT_TRUE(WaitUntil([&] { return fourth.done.load(); }));
    }
    EXPECT_TRUE(ThreadCountSettlesAt(base));
}

TEST(CMThreadPoolTest, CloseStopsLoopingWorkerWithinAboutOnePass)
{
    const int base = BaselineThreads();
    CMThreadPool pool;
    LoopWork work(100);
    ASSERT_EQ(0, pool.ExecuteTask(&work, work.pThread));
    ASSERT_TRUE(WaitUntil([&] { return work.passes.load() > 0; }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, pool.Close());
    const auto took = std::chrono::steady_clock::now() - start;
    // Functional bound only: a pass is 100 ms; Close must not wait for more
    // than the current pass plus scheduling noise.
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_TRUE(ThreadCountSettlesAt(base));
    EXPECT_TRUE(pool.IsTerminate());
}

TEST(CMThreadPoolTest, CloseOnEmptyPoolAndTwice)
{
    CMThreadPool pool;
    EXPECT_EQ(0, pool.Close());
    EXPECT_EQ(0, pool.Close());
}

TEST(CMThreadPoolTest, ExecuteTaskAfterCloseIsRefused)
{
    CMThreadPool pool;
    pool.Close();
    LoopWork work(1);
    EXPECT_EQ(-1, pool.ExecuteTask(&work, work.pThread));
    EXPECT_EQ(nullptr, work.pThread);
}

TEST(CMThreadPoolTest, OneShotWorkLeavesThreadIdle)
{
    CMThreadPool pool;
    std::atomic<int> runs{0};
    struct Once : CMWork
    {
        std::atomic<int>* pRuns;
        static void* Proc(void* p)
        {
            ++*static_cast<Once*>(p)->pRuns;
            return nullptr;
        }
    } once;
    once.pRuns = &runs;
    once.SetThreadProc(&Once::Proc);
    once.SetThreadContext(&once);
    CMThread* pThread = nullptr;
    ASSERT_EQ(0, pool.ExecuteTask(&once, pThread));
    ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleCount() == 1; }));
    EXPECT_EQ(1, runs.load());
    EXPECT_EQ(0u, pool.GetBusyCount());
    EXPECT_EQ(nullptr, pThread->GetWork());
}

TEST(CMThreadPoolTest, WorkWithoutProcedureFreesItsThread)
{
    CMWork empty;
    EXPECT_EQ(-1, empty.Run());

    CMThreadPool pool;
    CMThread* pThread = nullptr;
    ASSERT_EQ(0, pool.ExecuteTask(&empty, pThread));
    ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleCount() == 1; }));

    // The same thread takes the next work.
    Latch latch;
    latch.Open();
    BlockedWork next(&latch);
    ASSERT_EQ(0, pool.ExecuteTask(&next, next.pThread));
    EXPECT_EQ(pThread, next.pThread);
    ASSERT_TRUE(WaitUntil([&] { return next.done.load(); }));
}

TEST(CMThreadPoolTest, StopOfAModuleWorkerEndsItIntoTheFinishedSet)
{
    const int base = BaselineThreads();
    CMThreadPool pool;
    LoopWork work(5);
    ASSERT_EQ(0, pool.ExecuteTask(&work, work.pThread));
    ASSERT_TRUE(WaitUntil([&] { return work.passes.load() > 0; }));
    EXPECT_EQ(0, work.pThread->Stop());
    EXPECT_EQ(CM_THREAD_STATE_EXITED, work.pThread->GetState());
    EXPECT_EQ(1u, pool.GetFinishedCount());
    EXPECT_EQ(0u, pool.GetBusyCount());
    EXPECT_TRUE(ThreadCountSettlesAt(base));
    pool.Close();
    EXPECT_EQ(0u, pool.GetFinishedCount());
}

TEST(CMThreadPoolTest, StopFromOwnThreadIsRefused)
{
    CMThreadPool pool;
    struct SelfStop : CMWork
    {
        CMThread* pThread = nullptr;
        std::atomic<int> result{1};
        static void* Proc(void* p)
        {
            auto* self = static_cast<SelfStop*>(p);
            self->result = self->pThread->Stop();
            return nullptr;
        }
    } work;
    work.SetThreadProc(&SelfStop::Proc);
    work.SetThreadContext(&work);
    ASSERT_EQ(0, pool.ExecuteTask(&work, work.pThread));
    ASSERT_TRUE(WaitUntil([&] { return work.result.load() != 1; }));
    EXPECT_EQ(-1, work.result.load());
}

TEST(CMThreadPoolTest, ThreadWithoutWork)
{
    CMThread thread;
    EXPECT_EQ(-1, thread.Start());
    EXPECT_FALSE(thread.GetResumeEvent().IsTriggered());
    EXPECT_EQ(nullptr, thread.GetThreadProc());
    EXPECT_EQ(nullptr, thread.GetContext());
    EXPECT_FALSE(thread.IsTerminate());
    EXPECT_EQ(0, thread.Stop());  // never started: nothing to join
    EXPECT_TRUE(thread.IsTerminate());
}

TEST(CMThreadPoolTest, MinimumAndMaximumCreateNothing)
{
    const int base = BaselineThreads();
    CMThreadPool pool;
    EXPECT_EQ(0, pool.SetThreadMinimum(4));
    EXPECT_EQ(0, pool.SetThreadMaximum(4));
    EXPECT_TRUE(ThreadCountSettlesAt(base));
    EXPECT_EQ(-1, pool.SubmitThread(nullptr));
}

// Workers whose passes end while Close runs must still be joined before they
// are deleted; run it many times so that the interleavings vary.
TEST(CMThreadPoolTest, RepeatedStartAndCloseRunsClean)
{
    const int base = BaselineThreads();
    for (int round = 0; round < 1000; ++round)
    {
        CMThreadPool pool;
        std::vector<std::unique_ptr<LoopWork>> works;
        for (int i = 0; i < 8; ++i)
        {
            // Mix cyclic workers with ones whose first pass ends at once.
            works.push_back(std::make_unique<LoopWork>(i % 2 ? 1 : 0));
            ASSERT_EQ(0, pool.ExecuteTask(works.back().get(), works.back()->pThread));
        }
        pool.Close();
        ASSERT_TRUE(ThreadCountSettlesAt(base)) << "round " << round;
    }
}

TEST(CMThreadPoolTest, SingletonPoolIsShared)
{
    CMThreadPool* a = GetSingleton4ThreadPool();
    EXPECT_NE(nullptr, a);
    EXPECT_EQ(a, GetSingleton4ThreadPool());
    EXPECT_FALSE(a->IsTerminate());
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
}

}  // namespace

// A worker that clears its own "running" flag when its loop ends: the task
// handed over runs even when the pool closes before the thread took it, so
// the flag never stays raised over a deleted thread.
TEST(CMThreadPoolTest, TaskHandedOverRunsEvenWhenThePoolClosesAtOnce)
{
    struct FlagWork : CMWork
    {
        CMThread* pThread = nullptr;
        std::atomic<bool> bRunning{true};
        FlagWork()
        {
            SetName("Flag");
            SetThreadProc(&FlagWork::Proc);
            SetThreadContext(this);
        }
        static void* Proc(void* p)
        {
            auto* self = static_cast<FlagWork*>(p);
            while (self->pThread != nullptr && !self->pThread->IsTerminate())
                SleepMS(1);
            self->bRunning = false;
            return nullptr;
        }
    };
    for (int i = 0; i < 50; ++i)
    {
        CMThreadPool pool;
        FlagWork work;
        ASSERT_EQ(0, pool.ExecuteTask(&work, work.pThread));
        EXPECT_EQ(0, pool.Close());
        EXPECT_FALSE(work.bRunning.load()) << "round " << i;
    }
}

// Tasks handed to the pool from another thread while it closes (as a
// matching pass starts a reroute as the program ends): each one is either
// refused or runs before Close returns, and Close leaves no thread behind.
// A task accepted as the closing began could go to a thread that had
// already ended, or to a new thread that Close never joined, so a module
// waited for it for good.
TEST(CMThreadPoolTest, EveryTaskAcceptedWhileThePoolClosesRunsBeforeCloseReturns)
{
    struct Counted : CMWork
    {
        CMThread* pThread = nullptr;
        std::atomic<int>* pRuns = nullptr;
        explicit Counted(std::atomic<int>* runs) : pRuns(runs)
        {
            SetName("Counted");
            SetThreadProc(&Counted::Proc);
            SetThreadContext(this);
        }
        static void* Proc(void* p)
        {
            ++*static_cast<Counted*>(p)->pRuns;
            return nullptr;
        }
    };
    const int base = BaselineThreads();
    for (int round = 0; round < 200; ++round)
    {
        auto pPool = std::make_unique<CMThreadPool>();
        std::atomic<int> runs{0};
        std::atomic<int> accepted{0};
        std::atomic<bool> go{false};
        std::vector<std::unique_ptr<Counted>> works;
        for (int i = 0; i < 64; ++i)
            works.push_back(std::make_unique<Counted>(&runs));
        std::thread starter([&] {
            while (!go.load())
                std::this_thread::yield();
            for (auto& work : works)
            {
                if (pPool->ExecuteTask(work.get(), work->pThread) == 0)
                    ++accepted;
            }
        });
        go = true;
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 8)));
        pPool->Close();
        const int nRunsAtClose = runs.load();
        starter.join();
        ASSERT_EQ(nRunsAtClose, accepted.load()) << "round " << round;
        pPool.reset();
    }
    EXPECT_TRUE(ThreadCountSettlesAt(base));
}
