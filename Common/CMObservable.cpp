/*
 * Keeps unowned observer pointers in a mutex-guarded set, where a duplicate counts once, and hands
 * them a record when the changed flag is set.
 */
#include "Common/CMObservable.h"

void CMObservable::Attach(CMObserver* pObserver)
{
    if (pObserver == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_mtxObservers);
    m_setObservers.insert(pObserver);
}

void CMObservable::Detach(CMObserver* pObserver)
{
    if (pObserver == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_mtxObservers);
    m_setObservers.erase(pObserver);
}

void CMObservable::DetachAll()
{
    std::lock_guard<std::mutex> guard(m_mtxObservers);
    m_setObservers.clear();
}

size_t CMObservable::GetObserversCount() const
{
    std::lock_guard<std::mutex> guard(m_mtxObservers);
    return m_setObservers.size();
}

void CMObservable::Notify(void* pRecord)
{
    if (!m_bChanged)
        return;
    // Cleared before the calls, so a SetChanged made inside an Update stays in force for the next
    // Notify.
    m_bChanged = false;
    std::set<CMObserver*> setObservers;
    {
        std::lock_guard<std::mutex> guard(m_mtxObservers);
        setObservers = m_setObservers;
    }
    // The copy may still hold an observer detached meanwhile, so observers must outlive a running
    // Notify.
    for (CMObserver* pObserver : setObservers)
        pObserver->Update(this, pRecord);
}
