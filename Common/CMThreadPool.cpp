#include "Common/CMThreadPool.h"

#include "Common/CMSingleton.h"

std::atomic<bool> CMThreadPool::g_bInitializedThreadPool{false};

CMThreadPool* GetSingleton4ThreadPool()
{
    static CMSingleton<CMThreadPool> s_singleton;
    return s_singleton.GetSingletonInstance();
}

CMThreadPool::CMThreadPool() : m_evClosing(true, false)
{
    g_bInitializedThreadPool = false;
    m_evClosing.Create();
    Create();
}

CMThreadPool::~CMThreadPool()
{
    Close();
    m_evClosing.Destroy();
}

int CMThreadPool::Create()
{
    m_evClosing.Reset();
    for (uint32_t i = 0; i < m_nMinThreads; ++i)
    {
        CMThread* pThread = CreateThread();
        if (pThread == nullptr)
            break;
        m_setIdle.LockW();
        m_setIdle.insert(pThread);
        m_setIdle.UnlockW();
    }
    g_bInitializedThreadPool = true;
    return 0;
}

int CMThreadPool::ExecuteTask(CMWork* pWork, CMThread*& rpThread)
{
    // The whole hand-over happens before Close begins or not at all: a task
    // accepted as the closing began could reach a thread that had already
    // ended, or a new thread that Close never joined, and never run.
    std::lock_guard<std::mutex> handOver(m_mtxHandOver);
    if (IsTerminate())
        return -1;
    CMThread* pThread = GetIdleThread();
    if (pThread == nullptr)
        return -1;
    rpThread = pThread;

    m_setBusy.LockW();
    m_setBusy.insert(pThread);
    m_setBusy.UnlockW();

    pThread->AssignWork(pWork);
    pThread->Resume();
    SubmitThread(pThread);
    return 0;
}

CMThread* CMThreadPool::GetIdleThread()
{
    CMThread* pThread = nullptr;
    m_setIdle.LockW();
    if (!m_setIdle.empty())
    {
        pThread = *m_setIdle.begin();
        m_setIdle.erase(m_setIdle.begin());
    }
    else
    {
        pThread = CreateThread();
    }
    m_setIdle.UnlockW();
    return pThread;
}

CMThread* CMThreadPool::CreateThread()
{
    CMThread* pThread = new CMThread(this);
    if (pThread->Create(&CMThreadPool::WorkThread, pThread) != 0)
    {
        delete pThread;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_mtxAll);
    m_vAllThreads.push_back(pThread);
    return pThread;
}

void* CMThreadPool::WorkThread(void* pArg)
{
    CMThread* pThread = static_cast<CMThread*>(pArg);
    CMThreadPool* pPool = pThread->GetPool();
    for (;;)
    {
        // A task handed over runs even when the stop came before the thread
        // took it: its loop sees the stop at once and ends, so the task's own
        // end-of-loop bookkeeping (its "running" flag) is never left behind.
        const bool bRunning = !pThread->IsTerminate();
        if (bRunning)
            pThread->Pause();
        if (bRunning || pThread->GetWork() != nullptr)
        {
            if (pThread->GetWork() != nullptr)
                pThread->Start();
            pThread->AssignWork(nullptr);
            pThread->FinishWork();
        }
        if (pPool->ThreadFinishWork(pThread) && g_bInitializedThreadPool)
        {
            pThread->SetState(CM_THREAD_STATE_EXITED);
            return nullptr;
        }
        pThread->Pause();
    }
}

void CMThreadPool::Retire(CMThread* pThread)
{
    m_setIdle.LockW();
    m_setIdle.erase(pThread);
    m_setIdle.UnlockW();
    m_setBusy.LockW();
    m_setBusy.erase(pThread);
    m_setBusy.UnlockW();
    m_setFinished.LockW();
    m_setFinished.insert(pThread);
    m_setFinished.UnlockW();
}

bool CMThreadPool::ThreadFinishWork(CMThread* pThread)
{
    if (pThread == nullptr)
        return true;
    if (IsTerminate() || pThread->IsStopRequested())
    {
        Retire(pThread);
        return true;
    }
    pThread->GetDoneEvent().Reset();
    pThread->GetResumeEvent().Reset();
    ReleaseThread(pThread);
    // A stop or the closing may have arrived while the thread moved sets.
    // A task handed over meanwhile (the thread was already idle) still runs:
    // the loop takes it at once and retires afterwards.
    if ((IsTerminate() || pThread->IsStopRequested()) && pThread->GetWork() == nullptr)
    {
        Retire(pThread);
        return true;
    }
    return false;
}

int CMThreadPool::ReleaseThread(CMThread* pThread)
{
    if (pThread == nullptr)
        return 0;
    m_setBusy.LockW();
    m_setBusy.erase(pThread);
    m_setBusy.UnlockW();
    m_setIdle.LockW();
    m_setIdle.insert(pThread);
    m_setIdle.UnlockW();
    return 0;
}

int CMThreadPool::DecreateThreads(size_t nCount)
{
    std::vector<CMThread*> vStop;
    m_setIdle.LockR();
    for (CMThread* pThread : m_setIdle)
    {
        if (vStop.size() >= nCount)
            break;
        vStop.push_back(pThread);
    }
    m_setIdle.UnlockR();
    for (CMThread* pThread : vStop)
        pThread->Stop();
    return 0;
}

int CMThreadPool::Close()
{
    {
        std::lock_guard<std::mutex> handOver(m_mtxHandOver);
        m_evClosing.Set();
    }

    DecreateThreads(GetIdleCount());

    std::vector<CMThread*> vBusy;
    m_setBusy.LockR();
    vBusy.assign(m_setBusy.begin(), m_setBusy.end());
    m_setBusy.UnlockR();
    for (CMThread* pThread : vBusy)
        pThread->Stop();

    // Every thread sees the closing event and ends by itself; join each one,
    // including any that slipped between the sets above, before deleting it.
    std::vector<CMThread*> vAll;
    {
        std::lock_guard<std::mutex> guard(m_mtxAll);
        vAll.swap(m_vAllThreads);
    }
    // A thread that went idle while the sets above were read can be missed
    // by both (the idle set is read up to a count taken a moment before, and
    // a thread moves from the busy set to the idle one under two locks): it
    // waits for a task for good and its join never returns. Waking every
    // thread makes each see the closing and end.
    for (CMThread* pThread : vAll)
        pThread->Resume();
    for (CMThread* pThread : vAll)
        pThread->Join();

    m_setIdle.LockW();
    m_setIdle.clear();
    m_setIdle.UnlockW();
    m_setBusy.LockW();
    m_setBusy.clear();
    m_setBusy.UnlockW();
    m_setFinished.LockW();
    m_setFinished.clear();
    m_setFinished.UnlockW();
    for (CMThread* pThread : vAll)
        delete pThread;
    return 0;
}

size_t CMThreadPool::CountOf(CMThreadSet& set)
{
    set.LockR();
    const size_t n = set.size();
    set.UnlockR();
    return n;
}

size_t CMThreadPool::GetIdleCount()
{
    return CountOf(m_setIdle);
}

size_t CMThreadPool::GetBusyCount()
{
    return CountOf(m_setBusy);
}

size_t CMThreadPool::GetFinishedCount()
{
    return CountOf(m_setFinished);
}
