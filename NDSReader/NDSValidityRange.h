#pragma once

#include "MapModel/DMAttribute.h"

// The stretch of a feature's shape an attribute holds on (type code 0), as
// two vertex numbers counted from 0 along the feature's line. (0, 0) until
// set.
class NDSValidityRange : public DMAttribute
{
public:
    NDSValidityRange(unsigned short usStart = 0, unsigned short usEnd = 0) : m_usStart(usStart), m_usEnd(usEnd)
    {
        SetATC(VALIDITY_RANGE);
    }
    ~NDSValidityRange() override = default;
    NDSValidityRange(const NDSValidityRange&) = default;
    NDSValidityRange& operator=(const NDSValidityRange&) = default;

    unsigned short GetStartPosition() const { return m_usStart; }
    unsigned short GetEndPosition() const { return m_usEnd; }
    void SetPositions(unsigned short usStart, unsigned short usEnd)
    {
        m_usStart = usStart;
        m_usEnd = usEnd;
    }

    // Start position first, then end position.
    bool operator<(const NDSValidityRange& other) const
    {
        if (m_usStart != other.m_usStart)
            return m_usStart < other.m_usStart;
        return m_usEnd < other.m_usEnd;
    }
    bool operator==(const NDSValidityRange& other) const
    {
        return m_usStart == other.m_usStart && m_usEnd == other.m_usEnd;
    }

private:
    unsigned short m_usStart;
    unsigned short m_usEnd;
};
