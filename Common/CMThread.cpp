/*
 * Couples one OS thread with the events that wake it, stop it and mark its work done. A work must
 * be assigned before Resume, so that the thread leaving Pause finds it and can run it through
 * Start. Stop sets the stop event before waking the thread, then joins it.
 */
#include "Common/CMThread.h"

#include "Common/CMThreadPool.h"

CMThread::CMThread(CMThreadPool* pPool)
    : m_evStop(true, false), m_evDone(true, false), m_evResume(true, false), m_pPool(pPool)
{
    m_evStop.Create();
    m_evDone.Create();
    m_evResume.Create();
    Reset();
}

CMThread::~CMThread()
{
    m_evStop.Destroy();
    m_evDone.Destroy();
    m_evResume.Destroy();
}

int CMThread::Create(CM_THREAD_PROC pProc, void* pArg)
{
    // The new thread may run before m_thread is stored; the lock makes its own Stop or Join wait.
    std::lock_guard<std::mutex> guard(m_mtxJoin);
    m_bStarted = pthread_create(&m_thread, nullptr, pProc, pArg) == 0;
    return m_bStarted ? 0 : -1;
}

CM_THREAD_PROC CMThread::GetThreadProc() const
{
    CMWork* pWork = GetWork();
    return pWork ? pWork->GetThreadProc() : nullptr;
}

void* CMThread::GetContext() const
{
    CMWork* pWork = GetWork();
    return pWork ? pWork->GetContext() : nullptr;
}

int CMThread::Start()
{
    CMWork* pWork = GetWork();
    if (pWork == nullptr)
        return -1;
    m_evDone.Reset();
    // Left set, this manual-reset event would let the next Pause return at once.
    m_evResume.Reset();
    SetState(CM_THREAD_STATE_RUNNING);
    return pWork->Run();
}

int CMThread::Pause()
{
    m_evResume.Wait(-1);
    return 0;
}

int CMThread::Resume()
{
    m_evResume.Set();
    return 0;
}

int CMThread::Stop()
{
    {
        // The block frees the mutex before Join locks it again.
        std::lock_guard<std::mutex> guard(m_mtxJoin);
        if (m_bStarted && pthread_equal(m_thread, pthread_self()))
            return -1;
    }
    m_evStop.Set();
    Resume();
    Join();
    return 0;
}

int CMThread::Join()
{
    std::unique_lock<std::mutex> lock(m_mtxJoin);
    if (!m_bStarted)
        return 0;
    if (pthread_equal(m_thread, pthread_self()))
        return -1;
    if (m_bJoining)
    {
        m_cvJoined.wait(lock, [this] { return m_bJoined; });
        return 0;
    }
    m_bJoining = true;
    // Other callers can now take the mutex; m_bJoining sends them to the wait above instead of a
    // second pthread_join.
    lock.unlock();
    pthread_join(m_thread, nullptr);
    lock.lock();
    m_bJoined = true;
    m_cvJoined.notify_all();
    return 0;
}

bool CMThread::IsTerminate() const
{
    if (m_evStop.IsTriggered())
        return true;
    return m_pPool != nullptr && m_pPool->IsTerminate();
}

int CMThread::Reset()
{
    m_evStop.Reset();
    m_evDone.Reset();
    m_evResume.Reset();
    return 0;
}

int CMThread::FinishWork()
{
    m_evDone.Set();
    return 0;
}
