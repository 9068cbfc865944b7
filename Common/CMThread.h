#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Common/CMEvent.h"
#include "Common/CMWork.h"

class CMThreadPool;

enum CM_THREAD_STATE
{
    CM_THREAD_STATE_EXITED = 0,
    CM_THREAD_STATE_RUNNING = 2,
};

// One pool thread, driven by three manual-reset events: it sleeps on the
// resume event between works, the stop event asks it to end, the done event
// marks a returned work.
class CMThread
{
public:
    // pPool is the pool whose closing the thread obeys (may be null).
    explicit CMThread(CMThreadPool* pPool = nullptr);
    ~CMThread();

    // Starts the OS thread running pProc(pArg). 0, or -1 when the OS refuses it.
    int Create(CM_THREAD_PROC pProc, void* pArg);

    void AssignWork(CMWork* pWork) { m_pWork.store(pWork, std::memory_order_release); }
    CMWork* GetWork() const { return m_pWork.load(std::memory_order_acquire); }
    CM_THREAD_PROC GetThreadProc() const;
    void* GetContext() const;

    // Runs the assigned work on the calling thread; -1 when none is assigned.
    int Start();
    int Pause();
    int Resume();

    // Asks the thread to end and waits until its OS thread has ended. Refused
    // with -1 when called from the thread itself (it could never return).
    int Stop();

    // Waits for the OS thread to end, once; later calls return at once.
    // -1 when called from the thread itself.
    int Join();

    // True when a stop was requested or the pool is closing.
    bool IsTerminate() const;

    int Reset();
    int FinishWork();

    void SetState(CM_THREAD_STATE eState) { m_eState.store(eState); }
    CM_THREAD_STATE GetState() const { return m_eState.load(); }

    CMThreadPool* GetPool() const { return m_pPool; }
    bool IsStopRequested() const { return m_evStop.IsTriggered(); }
    CMEvent& GetDoneEvent() { return m_evDone; }
    CMEvent& GetResumeEvent() { return m_evResume; }

private:
    CMThread(const CMThread&) = delete;
    CMThread& operator=(const CMThread&) = delete;

    std::atomic<CMWork*> m_pWork{nullptr};
    std::atomic<CM_THREAD_STATE> m_eState{CM_THREAD_STATE_EXITED};
    CMEvent m_evStop;
    CMEvent m_evDone;
    CMEvent m_evResume;
    pthread_t m_thread{};
    bool m_bStarted = false;
    bool m_bJoining = false;
    bool m_bJoined = false;
    std::mutex m_mtxJoin;
    std::condition_variable m_cvJoined;
    CMThreadPool* m_pPool;
};
