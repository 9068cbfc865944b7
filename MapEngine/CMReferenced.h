#pragma once

// The count block of a shared object: the number of holders and the object.
// It does not delete the object itself (CMReferencedPointer does). The count
// is a plain integer: every change happens under the data manager's mutex.
template <class T>
class CMReferenced
{
public:
    // Count 1.
    explicit CMReferenced(T* pObject) : m_uiCount(1), m_pObject(pObject) {}
    CMReferenced(const CMReferenced&) = delete;
    CMReferenced& operator=(const CMReferenced&) = delete;

    // Adds one holder; the new count.
    unsigned int ref() { return ++m_uiCount; }
    // Takes one holder away; the new count.
    unsigned int unref() { return --m_uiCount; }

    T* GetReferencedObject() const { return m_pObject; }
    // The number of holders.
    unsigned int GetCount() const { return m_uiCount; }

private:
    unsigned int m_uiCount;
    T* m_pObject;
};
