#pragma once

#include <pthread.h>

// A read-write lock with default attributes. Not recursive for writers: a
// thread must not take the write side while it holds either side.
// Every operation returns 0.
class CMRWLock
{
public:
    CMRWLock() { Initialize(); }
    virtual ~CMRWLock() { Destroy(); }

    int Initialize();
    int Destroy();

    int LockR();
    int UnlockR();
    int LockW();
    int UnlockW();

private:
    CMRWLock(const CMRWLock&) = delete;
    CMRWLock& operator=(const CMRWLock&) = delete;

    pthread_rwlock_t m_lock;
};
