#include "Common/CMCommon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "Common/CMPath.h"
#include "Common/CMSleep.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::TempDir;

const char* const kLogConfig =
    "MainLog_Enable = 1\nMainLog_Name = Main\nMainLog_FileName = main.log\n"
    "HPLog_Enable = 1\nHPLog_Name = HP\nHPLog_FileName = hp.log\n";

// A module worker of the usual form: passes until its thread is told to end.
struct ModuleWork : CMWork
{
    CMThread* pThread = nullptr;
    std::atomic<bool> bStarted{false};
    std::atomic<bool> bEnded{false};

    ModuleWork()
    {
        SetName("Module");
        SetThreadProc(&ModuleWork::Proc);
        SetThreadContext(this);
    }
    static void* Proc(void* p)
    {
        auto* self = static_cast<ModuleWork*>(p);
        self->bStarted = true;
        while (self->pThread != nullptr && !self->pThread->IsTerminate())
            SleepMS(5);
        self->bEnded = true;
        return nullptr;
    }
};

// With CAN enabled (and no SocketCAN on the machine) the library comes up
// with loggers and the sender worker, and goes down to the main thread alone.
TEST(CMCommonTest, UpAndDownWithCanEnabled)
{
    TempDir dir;
    dir.WriteFile("config/logconfig.ini", kLogConfig);
    dir.WriteFile("config/hmiconfig.ini", "[General]\nCanUsed=1\n[Channel]\nCanName=vcan0\n");
    const int iBaseline = testsupport::BaselineThreads();

    testsupport::OutputCapture out;  // "socket err!" and the log lines
    ASSERT_EQ(CM_InitializeFor(dir / "TAVRIN_SDK"), 0);
    out.Stop();

    std::string strPath;
    GetExePath(strPath);
    EXPECT_EQ(strPath, dir.Path());
    GetMapPath(strPath);
    EXPECT_EQ(strPath, dir / "map");
    EXPECT_EQ(g_mapLogger.size(), 2u);
    CommonCan* pCan = GetSingleton4CommonCan();
    EXPECT_TRUE(pCan->zevra_UseCan());
    EXPECT_GT(testsupport::CountProcessThreads(), iBaseline);  // the CAN sender

    ModuleWork work;
    ASSERT_EQ(GetSingleton4ThreadPool()->ExecuteTask(&work, work.pThread), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return work.bStarted.load(); }));

    EXPECT_EQ(CM_Destroy(), 0);
    EXPECT_TRUE(work.bEnded);
    EXPECT_TRUE(g_mapLogger.empty());
    EXPECT_EQ(pCan->GetCanFd(), -1);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::CountProcessThreads() == iBaseline; }))
        << testsupport::CountProcessThreads() << " threads, " << iBaseline << " expected";
}

// With CAN unused no thread is created; CM_Destroy still returns 0 and leaves
// no pool thread.
TEST(CMCommonTest, CanUnusedStartsNoThread)
{
    TempDir dir;
    dir.WriteFile("config/logconfig.ini", kLogConfig);
    const int iBaseline = testsupport::BaselineThreads();
    ASSERT_EQ(CM_InitializeFor(dir / "TAVRIN_SDK"), 0);
    EXPECT_FALSE(GetSingleton4CommonCan()->zevra_UseCan());
    EXPECT_EQ(testsupport::CountProcessThreads(), iBaseline);
    EXPECT_EQ(CM_Destroy(), 0);
    EXPECT_EQ(testsupport::CountProcessThreads(), iBaseline);
    EXPECT_TRUE(g_mapLogger.empty());
}

// A missing logger file is logged; the CAN step still runs.
TEST(CMCommonTest, MissingLoggerFileIsLoggedAndStartUpGoesOn)
{
    TempDir dir;
    dir.WriteFile("config/hmiconfig.ini", "CanUsed=1\nCanName=vcan0\n");
    testsupport::LogCapture log;
    testsupport::OutputCapture out;
    EXPECT_EQ(CM_InitializeFor(dir / "TAVRIN_SDK"), 0);
    out.Stop();
    EXPECT_TRUE(g_mapLogger.empty());
    EXPECT_FALSE(log.Messages().empty());
    EXPECT_TRUE(GetSingleton4CommonCan()->zevra_UseCan());
    EXPECT_EQ(CM_Destroy(), 0);
}

// The real start-up takes the directory of the running executable.
TEST(CMCommonTest, InitializeUsesTheRunningExecutable)
{
    char szExe[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof(szExe) - 1), 0);
    std::string strExpected(szExe);
    strExpected.erase(strExpected.rfind('/'));

    testsupport::OutputCapture out;
    EXPECT_EQ(CM_Initialize(), 0);
    out.Stop();
    std::string strPath;
    GetExePath(strPath);
    EXPECT_EQ(strPath, strExpected);
    GetMapPath(strPath);
    EXPECT_EQ(strPath, strExpected + "/map");
    EXPECT_EQ(CM_Destroy(), 0);
}

TEST(CMCommonTest, PathWithoutDirectoryIsRefused)
{
    testsupport::LogCapture log;
    EXPECT_EQ(CM_InitializeFor("TAVRIN_SDK"), -1);
    EXPECT_EQ(log.Messages().size(), 1u);
}

}  // namespace

// A worker whose pass starts a one-shot task (as a matching pass starts a
// reroute or a probable-path run) while the shut-down stops the pool: the
// pass reaches the pool being closed, is refused, and the worker ends, so
// CM_Destroy returns. The pool was deleted under the accessor's lock, so
// the pass waited on that lock while the deletion waited for the pass: the
// program never closed.
TEST(CMCommonTest, AWorkerStartingATaskWhileThePoolClosesDoesNotHoldUpTheShutDown)
{
    struct Starter : CMWork
    {
        CMThread* pThread = nullptr;
        CMThread* pTaskThread = nullptr;
        CMWork task;
        std::atomic<bool> bStarted{false};
        std::atomic<int> iRefused{0};

        Starter()
        {
            SetName("Starter");
            SetThreadProc(&Starter::Proc);
            SetThreadContext(this);
        }
        static void* Proc(void* p)
        {
            auto* self = static_cast<Starter*>(p);
            self->bStarted = true;
            while (self->pThread != nullptr && !self->pThread->IsTerminate())
                SleepMS(1);
            // The pass that was running when the closing began.
            self->iRefused = GetSingleton4ThreadPool()->ExecuteTask(&self->task, self->pTaskThread) != 0 ? 1 : -1;
            return nullptr;
        }
    };

    TempDir dir;
    dir.WriteFile("config/logconfig.ini", kLogConfig);
    const int iBaseline = testsupport::BaselineThreads();
    ASSERT_EQ(CM_InitializeFor(dir / "TAVRIN_SDK"), 0);
    Starter work;
    ASSERT_EQ(GetSingleton4ThreadPool()->ExecuteTask(&work, work.pThread), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return work.bStarted.load(); }));

    std::promise<void> destroyed;
    std::future<void> done = destroyed.get_future();
    std::thread closer([&] {
        CM_Destroy();
        destroyed.set_value();
    });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "CM_Destroy has not returned after 10 s";
        std::fflush(stdout);
        std::_Exit(1);  // the shut-down is stuck for good
    }
    closer.join();
    EXPECT_EQ(work.iRefused.load(), 1) << "the task is refused once the pool closes";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::CountProcessThreads() == iBaseline; }))
        << testsupport::CountProcessThreads() << " threads, " << iBaseline << " expected";
}

