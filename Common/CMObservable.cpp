#include "Common/CMObservable.h"

void CMObservable::Attach(CMObserver* pObserver)
{
    if (pObserver != nullptr)
        m_setObservers.insert(pObserver);
}

void CMObservable::Detach(CMObserver* pObserver)
{
    if (pObserver != nullptr)
        m_setObservers.erase(pObserver);
}

void CMObservable::Notify(void* pRecord)
{
    if (!m_bChanged)
        return;
    m_bChanged = false;
    for (CMObserver* pObserver : m_setObservers)
        pObserver->Update(this, pRecord);
}
