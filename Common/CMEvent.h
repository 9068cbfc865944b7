#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>

// An event with manual or automatic reset over a POSIX mutex and condition
// variable. Nothing happens on the OS side until Create(); an event that was
// never created answers false to Set, Reset and Wait.
//
// Timed waits measure their deadline on the monotonic clock, so a change of
// the system time neither stretches nor cuts a wait short.
class CMEvent
{
public:
    CMEvent(bool bManualReset = false, bool bInitialState = false);
    virtual ~CMEvent();

    // Initialises the mutex and the condition variable where not yet done.
    // True when both exist.
    bool Create();
    bool EnsureInitialized() const;

    // False when the event was never created.
    bool Set();
    bool Reset();

    // Waits until the event is triggered. nTimeoutMS -1 waits without limit,
    // 0 only tests. True when the event was (or became) triggered within the
    // time; an automatic-reset event is cleared by a successful wait.
    bool Wait(int nTimeoutMS = -1);

    // Lock-free snapshot of the state; it may be stale by the time it is used.
    bool IsTriggered() const { return m_bTriggered.load(std::memory_order_acquire); }

    // Releases the OS objects; true. The destructor does the same.
    bool Destroy();

    // Absolute deadline nTimeoutMS after `now`, nanoseconds carried into seconds.
    static timespec ComputeDeadline(const timespec& now, int nTimeoutMS);

private:
    CMEvent(const CMEvent&) = delete;
    CMEvent& operator=(const CMEvent&) = delete;

    bool m_bManualReset;
    std::atomic<bool> m_bTriggered;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_bMutexCreated = false;
    bool m_bCondCreated = false;
};
