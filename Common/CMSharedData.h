#pragma once

#include "Common/CMRWLock.h"

// One value guarded by a read-write lock. Users take the lock through the
// base and copy the value in or out whole.
template <class T>
class CMSharedData : public CMRWLock
{
public:
    CMSharedData() : m_Data() {}
    ~CMSharedData() override = default;

    T m_Data;
};
