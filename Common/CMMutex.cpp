/*
 * Builds a recursive pthread mutex at construction and destroys it with the object, when no thread
 * may still hold it.
 */
#include "Common/CMMutex.h"

CMMutex::CMMutex()
{
    SetRecursiveAttr();
}

CMMutex::~CMMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void CMMutex::SetRecursiveAttr()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    // Destroying the attributes does not affect a mutex already initialised from them.
    pthread_mutexattr_destroy(&attr);
}

int CMMutex::Lock()
{
    pthread_mutex_lock(&m_mutex);
    return 0;
}

int CMMutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
    return 0;
}
