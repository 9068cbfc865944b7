/*
 * Wraps a pthread read-write lock; the constructor already calls Initialize, so another Initialize
 * is valid only after Destroy.
 */
#include "Common/CMRWLock.h"

int CMRWLock::Initialize()
{
    pthread_rwlock_init(&m_lock, nullptr);
    return 0;
}

int CMRWLock::Destroy()
{
    pthread_rwlock_destroy(&m_lock);
    return 0;
}

int CMRWLock::LockR()
{
    pthread_rwlock_rdlock(&m_lock);
    return 0;
}

int CMRWLock::UnlockR()
{
    pthread_rwlock_unlock(&m_lock);
    return 0;
}

int CMRWLock::LockW()
{
    pthread_rwlock_wrlock(&m_lock);
    return 0;
}

// POSIX has one unlock call for both sides, so this does the same as UnlockR.
int CMRWLock::UnlockW()
{
    pthread_rwlock_unlock(&m_lock);
    return 0;
}
