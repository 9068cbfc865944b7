#pragma once

#include <atomic>

#include "Common/CMMutex.h"

// The module singleton. The instance is created on first use with T's default
// constructor and owned by the module's destroy function, not by this
// template. Creation is double-checked on an atomic pointer, so a reader that
// sees the pointer also sees the constructed object.
template <class T>
class CMSingleton
{
public:
    CMSingleton() = default;
    virtual ~CMSingleton()
    {
        m_s_pSingletonInstance.store(nullptr, std::memory_order_release);
        m_s_bIsDestroyed.store(true);
    }

    static T* GetSingletonInstance()
    {
        T* pInstance = m_s_pSingletonInstance.load(std::memory_order_acquire);
        if (pInstance != nullptr)
            return pInstance;
        CMAutoMutex guard(m_s_cs);
        pInstance = m_s_pSingletonInstance.load(std::memory_order_relaxed);
        if (pInstance == nullptr)
        {
            pInstance = new T();
            m_s_pSingletonInstance.store(pInstance, std::memory_order_release);
        }
        return pInstance;
    }

    // The instance when one exists, without creating it; null otherwise.
    static T* GetExistingInstance() { return m_s_pSingletonInstance.load(std::memory_order_acquire); }

    // Deletes the instance and forgets it, so that a later accessor call
    // builds a fresh one instead of returning a stale pointer.
    static void DestroySingletonInstance()
    {
        CMAutoMutex guard(m_s_cs);
        T* pInstance = m_s_pSingletonInstance.exchange(nullptr, std::memory_order_acq_rel);
        delete pInstance;
    }

    static bool IsDestroyed() { return m_s_bIsDestroyed.load(); }

private:
    static std::atomic<T*> m_s_pSingletonInstance;
    static std::atomic<bool> m_s_bIsDestroyed;
    static CMMutex m_s_cs;
};

template <class T>
std::atomic<T*> CMSingleton<T>::m_s_pSingletonInstance{nullptr};
template <class T>
std::atomic<bool> CMSingleton<T>::m_s_bIsDestroyed{false};
template <class T>
CMMutex CMSingleton<T>::m_s_cs;
