/*
 * Lets threads wait for a flag that other threads set. The flag changes only under the mutex, and
 * Set wakes the waiters through the condition variable, so no wake-up falls between a waiter's
 * test and its sleep. Create has to succeed before Set, Reset or Wait can do anything.
 */
#include "Common/CMEvent.h"

CMEvent::CMEvent(bool bManualReset, bool bInitialState)
    : m_bManualReset(bManualReset), m_bTriggered(bInitialState)
{
}

CMEvent::~CMEvent()
{
    Destroy();
}

bool CMEvent::Create()
{
    // Each object has its own flag, so a repeated call initialises only what is still absent.
    if (!m_bMutexCreated)
        m_bMutexCreated = pthread_mutex_init(&m_mutex, nullptr) == 0;
    if (!m_bCondCreated)
    {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        // Has to be the clock that Wait reads for its deadline.
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        m_bCondCreated = pthread_cond_init(&m_cond, &attr) == 0;
        pthread_condattr_destroy(&attr);
    }
    return EnsureInitialized();
}

bool CMEvent::EnsureInitialized() const
{
    return m_bMutexCreated && m_bCondCreated;
}

bool CMEvent::Set()
{
    if (!EnsureInitialized())
        return false;
    pthread_mutex_lock(&m_mutex);
    m_bTriggered.store(true, std::memory_order_release);
    // All waiters wake, but with automatic reset the first to get the mutex clears the flag and
    // the others sleep again.
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

bool CMEvent::Reset()
{
    if (!EnsureInitialized())
        return false;
    pthread_mutex_lock(&m_mutex);
    m_bTriggered.store(false, std::memory_order_release);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

timespec CMEvent::ComputeDeadline(const timespec& now, int nTimeoutMS)
{
    timespec deadline;
    deadline.tv_sec = now.tv_sec + nTimeoutMS / 1000;
    // From 10 s 900000000 ns, 1500 ms give 11 s 1400000000 ns, carried to 12 s 400000000 ns.
    long nsec = now.tv_nsec + static_cast<long>(nTimeoutMS % 1000) * 1000000L;
    if (nsec > 999999999L)
    {
        deadline.tv_sec += 1;
        nsec -= 1000000000L;
    }
    deadline.tv_nsec = nsec;
    return deadline;
}

bool CMEvent::Wait(int nTimeoutMS)
{
    if (!EnsureInitialized())
        return false;

    pthread_mutex_lock(&m_mutex);
    int result = 0;
    if (nTimeoutMS == -1)
    {
        // The loop is needed because a condition wait may return without a signal.
        while (!m_bTriggered.load(std::memory_order_relaxed) && result == 0)
            result = pthread_cond_wait(&m_cond, &m_mutex);
    }
    else
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const timespec deadline = ComputeDeadline(now, nTimeoutMS < 0 ? 0 : nTimeoutMS);
        while (!m_bTriggered.load(std::memory_order_relaxed) && result == 0)
            result = pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
        // A wake-up that raced the deadline still counts when the flag is set.
        if (result != 0 && m_bTriggered.load(std::memory_order_relaxed))
            result = 0;
    }
    if (result == 0 && !m_bManualReset)
        m_bTriggered.store(false, std::memory_order_release);
    pthread_mutex_unlock(&m_mutex);
    return result == 0;
}

bool CMEvent::Destroy()
{
    // No thread may still be in Wait here.
    if (m_bCondCreated)
    {
        pthread_cond_destroy(&m_cond);
        m_bCondCreated = false;
    }
    if (m_bMutexCreated)
    {
        pthread_mutex_destroy(&m_mutex);
        m_bMutexCreated = false;
    }
    return true;
}
