#pragma once

#include <pthread.h>

// A recursive mutex: the owning thread may lock it again and must unlock it
// as often. Lock and Unlock return 0.
class CMMutex
{
public:
    CMMutex();
    virtual ~CMMutex();

    int Lock();
    int Unlock();

private:
    CMMutex(const CMMutex&) = delete;
    CMMutex& operator=(const CMMutex&) = delete;

    void SetRecursiveAttr();

    pthread_mutex_t m_mutex;
};

// Scoped lock on a CMMutex.
class CMAutoMutex
{
public:
    explicit CMAutoMutex(CMMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    virtual ~CMAutoMutex() { m_mutex.Unlock(); }

private:
    CMAutoMutex(const CMAutoMutex&) = delete;
    CMAutoMutex& operator=(const CMAutoMutex&) = delete;

    CMMutex& m_mutex;
};
