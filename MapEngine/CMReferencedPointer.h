#pragma once

#include "MapEngine/CMReferenced.h"

// A holder of a shared object: the first holder makes the count block (count
// 1), every copy shares it and adds one, and the last holder to go deletes
// the object and the block. Holders are built and destroyed, never assigned.
// The object type must be complete where a holder is destroyed.
template <class T>
class CMReferencedPointer
{
public:
    // A new block for the object (which may be null), count 1.
    explicit CMReferencedPointer(T* pObject) : m_pBlock(new CMReferenced<T>(pObject)) {}
    // Shares the other holder's block.
    CMReferencedPointer(const CMReferencedPointer& other) : m_pBlock(other.m_pBlock) { m_pBlock->ref(); }
    CMReferencedPointer& operator=(const CMReferencedPointer&) = delete;

    ~CMReferencedPointer()
    {
        if (m_pBlock->unref() == 0)
        {
            delete m_pBlock->GetReferencedObject();
            delete m_pBlock;
        }
    }

    T* GetReferencedObject() const { return m_pBlock->GetReferencedObject(); }
    // The number of holders sharing the object (this one included).
    unsigned int GetReferenceCount() const { return m_pBlock->GetCount(); }

private:
    CMReferenced<T>* m_pBlock;
};
