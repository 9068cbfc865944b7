#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "Common/CMEvent.h"
#include "Common/CMRWLock.h"
#include "Common/CMThread.h"
#include "Common/CMWork.h"

// An ordered set of pool threads with the read-write lock that guards it.
class CMThreadSet : public std::set<CMThread*>, public CMRWLock
{
public:
    ~CMThreadSet() override = default;
};

// The process-wide worker pool. There is no queue: ExecuteTask hands a work
// to an idle thread at once or creates a new thread for it. Close stops,
// joins and deletes every thread the pool created.
class CMThreadPool
{
public:
    CMThreadPool();
    virtual ~CMThreadPool();

    // Runs pWork on a pool thread and stores that thread in rpThread before the
    // work can start. 0; -1 (slot left null) once Close has begun or when the
    // OS refuses a new thread. A work accepted runs before Close returns.
    int ExecuteTask(CMWork* pWork, CMThread*& rpThread);

    // True once Close has begun.
    bool IsTerminate() const { return m_evClosing.IsTriggered(); }

    // Stops, joins and deletes every pool thread. Lasts as long as the slowest
    // current pass of any work. 0.
    int Close();

    int Create();
    int SetThreadMinimum(uint32_t) { return 0; }
    int SetThreadMaximum(uint32_t) { return 0; }

    CMThread* GetIdleThread();
    CMThread* CreateThread();
    static void* WorkThread(void* pArg);
    int SubmitThread(CMThread* pThread) { return pThread ? 0 : -1; }
    bool ThreadFinishWork(CMThread* pThread);
    int ReleaseThread(CMThread* pThread);
    int DecreateThreads(size_t nCount);

    // Sizes of the three sets, for diagnostics.
    size_t GetIdleCount();
    size_t GetBusyCount();
    size_t GetFinishedCount();

    static std::atomic<bool> g_bInitializedThreadPool;

private:
    CMThreadPool(const CMThreadPool&) = delete;
    CMThreadPool& operator=(const CMThreadPool&) = delete;

    void Retire(CMThread* pThread);
    static size_t CountOf(CMThreadSet& set);

    CMThreadSet m_setIdle;
    CMThreadSet m_setBusy;
    CMThreadSet m_setFinished;
    uint32_t m_nMinThreads = 0;
    uint32_t m_nMaxThreads = 0;
    CMEvent m_evClosing;
    // Held by ExecuteTask for a whole hand-over and by Close while it sets
    // the closing event.
    std::mutex m_mtxHandOver;

    // Every thread ever created, so that Close joins each one before deleting
    // it, also a thread that was moving between sets while Close ran.
    std::mutex m_mtxAll;
    std::vector<CMThread*> m_vAllThreads;
};

// The process-wide pool, created on the first call.
CMThreadPool* GetSingleton4ThreadPool();
